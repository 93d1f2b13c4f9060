"""Nodes that died and hostile files in the door directory. A node killed
with SIGKILL leaves its presence file, but nobody holds its lock: it is not
listed and not written to, and its next session starts clean. A 2 GB sparse
file or a FIFO named as a message for a live node never ends that call."""

import glob
import os
import re
import signal
import time
import unittest

from harness import DoorTestCase, fd_caller, HANG_LIMIT


class DeadNodesTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.dir.write("action.dat", "/HUG  \r\n% hugs ~ tightly!\r\n")

    def start(self, node, alias):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"))
        self.callers.append(c)
        c.join(alias)
        return c

    def messages_for(self, node):
        return glob.glob(os.path.join(self.dir.path, f"PU*.{node}"))

    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def wait_until(self, caller, condition, why):
        """Waits, reading `caller`'s screen, until `condition()` holds."""
        deadline = time.monotonic() + HANG_LIMIT
        while not condition():
            self.assertLess(time.monotonic(), deadline, why())
            caller.pump(0.1)

    def test_killed_nodes_are_neither_listed_nor_written_to(self):
        ann = self.start(1, "Ann")
        dead = [self.start(n, f"Dead{n}") for n in (2, 3, 4)]
        for c in dead:
            c.proc.kill(signal.SIGKILL)
            c.proc.wait()
        for n in (2, 3, 4):
            self.assertTrue(self.dir.exists(f"NOD.{n}"), "the presence file stays")

        # A new caller's listing and W leave the dead out.
        eve = fd_caller(self.dir, self.dir.node(5, name="Eve Smith"))
        self.callers.append(eve)
        eve.reach_alias_prompt()
        eve.line("Eve")
        eve.wait_for("Other People In Gabline")
        eve.wait_for("Press")
        listing = eve.text()
        self.assertIn("Ann", listing)
        for n in (2, 3, 4):
            self.assertNotIn(f"Dead{n}", listing)
        eve.press_enter()
        eve.wait_for("Command")
        ann.command("W")
        ann.wait_for("Eve")
        ann.settle(0.3)
        for n in (2, 3, 4):
            self.assertNotIn(f"Dead{n}", ann.text())
        ann.wait_for("Press")
        ann.press_enter()
        ann.wait_for("Command")

        # A public line reaches the living only; an action reaches its sender.
        ann.command("E")
        ann.wait_for(">")
        ann.line("anyone alive?")
        ann.line("")
        eve.wait_for("anyone alive?", screen=False)
        ann.command("A")
        ann.wait_for("Input Action (including the /) :")
        ann.line("/hug")
        ann.wait_for("Enter NAME (Not Node #) of Person Action is Directed:")
        ann.line("Eve")
        ann.wait_for("Ann hugs Eve tightly!", screen=False)
        eve.wait_for("Ann hugs Eve tightly!", screen=False)
        for n in (2, 3, 4):
            self.assertEqual(self.messages_for(n), [], f"a message for dead node {n}")

        # The dead node's next session starts clean and is seen again.
        again = self.start(2, "Back")
        ann.command("W")
        ann.wait_for("Back")
        ann.wait_for("Press")
        ann.press_enter()
        ann.wait_for("Command")
        for c in (ann, eve, again):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)

    def test_a_huge_sparse_file_and_a_fifo_as_messages_leave_the_caller_chatting(self):
        bob = self.start(6, "Bob")
        sue = self.start(7, "Sue")
        big = os.path.join(self.dir.path, "PU000001.6")
        with open(big, "wb") as f:
            f.truncate(2 << 30)  # 2 GB, nothing on the disk
        os.mkfifo(os.path.join(self.dir.path, "PU000002.6"))
        sue.command("E")
        sue.wait_for(">")
        sue.line("after the junk")
        sue.line("")
        bob.wait_for("after the junk", screen=False)
        # The junk may be looked at after the line (its stamp is finer), and
        # every file is removed some time after its line is shown or logged:
        # the test waits for what it checks.
        self.wait_until(bob, lambda: "PU000002.6" in self.log() and "PU000001.6" in self.log(),
                        lambda: f"not logged: {self.log()!r}")
        self.wait_until(bob, lambda: self.messages_for(6) == [],
                        lambda: f"left for node 6: {self.messages_for(6)}")
        self.assertTrue(bob.proc.isalive())
        log = self.log()
        self.assertIn("PU000001.6 is larger than 64 KB: removed unread", log)
        self.assertIn("PU000002.6 is a FIFO: removed unread", log)
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)
        self.assertNotIn("ERROR", bob.raw_text())


if __name__ == "__main__":
    unittest.main()
