"""Sessions on one node number: a second live session is refused and never
touches the first caller's files, and a stream of sessions one after another
never has two in the chat at once. Afterwards only the lock files stay."""

import re
import time
import unittest

from harness import DoorTestCase, DoorDir, fd_caller, HANG_LIMIT


class NodeSessionsTest(DoorTestCase):
    def caller(self, node, alias):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"))
        self.callers.append(c)
        return c

    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def test_second_live_session_on_a_node_is_refused(self):
        ann = self.caller(4, "Ann")
        ann.join("Ann")
        presence = self.dir.read("NOD.4")
        bob = self.caller(9, "Bob")
        bob.join("Bob")

        intruder = self.caller(4, "Zed")
        self.assertEqual(intruder.exit_status(), 0)
        self.assertIn("already in use", self.log())
        # The live caller's files are untouched and she still chats.
        self.assertEqual(self.dir.read("NOD.4"), presence)
        bob.command("E")
        bob.wait_for(">")
        bob.line("still there?")
        bob.line("")
        ann.wait_for("still there?", screen=False)

        for c in (ann, bob):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)
        self.assert_only_lock_files_left()

    def test_a_stream_of_sessions_on_one_node(self):
        previous = None
        joined = 0
        for k in range(6):
            # Started the moment the one before pressed Q: while that one
            # still ends, this one must not join beside it.
            c = self.caller(6, f"Caller{k}")
            try:
                c.join(f"Caller{k}")
            except AssertionError:
                # Refused while the previous session still held the node.
                self.assertEqual(c.exit_status(), 0)
                self.assertIn("already in use", self.log())
                continue
            joined += 1
            if previous is not None:
                self.assertFalse(previous.proc.isalive(),
                                 "two sessions in the chat on one node")
            self.assertIn(f"Caller{k}", self.dir.read("NOD.6"))
            c.command("Q")
            previous = c
        for c in self.callers:
            self.assertEqual(c.exit_status(), 0)
        self.assertGreater(joined, 0)
        self.assert_only_lock_files_left()

    def assert_only_lock_files_left(self):
        left = [n for n in self.dir.listing()
                if re.search(r"\.\d+$", n) or n.startswith("~") or n.upper().endswith(".SCK")]
        self.assertEqual(left, [], f"protocol, temporary or socket files left: {left}")
        self.assertTrue(any(n.upper().endswith(".LCK") for n in self.dir.listing()))


if __name__ == "__main__":
    unittest.main()
