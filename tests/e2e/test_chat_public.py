"""Callers on several nodes join, list each other and talk in public."""

import os
import re
import time
import unittest

from harness import DoorTestCase, Caller, DoorDir, fd_caller, HANG_LIMIT


class PublicChatTest(DoorTestCase):
    def start(self, node, name, **kw):
        cfg = self.dir.node(node, name=name)
        c = fd_caller(self.dir, cfg, **kw)
        self.callers.append(c)
        return c

    def test_three_callers_list_each_other_and_see_public_lines(self):
        bob = self.start(2, "Bob Smith")
        bob.join("Bob")
        sue = self.start(5, "Sue Jones")
        sue.join("Sue")
        # Sue's listing named Bob, who was already there.
        self.assertIn("Node: 2 - Bob", sue.raw_text())
        ann = self.start(9, "Ann Lee")
        ann.join("Ann")
        self.assertIn("Node: 2 - Bob", ann.raw_text())
        self.assertIn("Node: 5 - Sue", ann.raw_text())

        # W lists all three.
        ann.command("W")
        ann.wait_for("Node: 9 - Ann")
        ann.wait_for("Press")
        ann.press_enter()
        ann.wait_for("Command")

        # Sue sends two lines; Bob and Ann see them under Sue's header.
        sue.command("E")
        sue.wait_for(">")
        sue.line("Hello everybody")
        sue.line("second line")
        sue.line("")
        for other in (bob, ann):
            other.wait_for("[ Node   5] Sue : ", screen=False)
            other.wait_for("Hello everybody", screen=False)
            other.wait_for("second line", screen=False)
        self.assertNotIn("[ Node   5] Sue : ", sue.raw_text())

        # Enter at the first ">" sends the header alone.
        bob.command("E")
        bob.wait_for(">")
        bob.line("")
        sue.wait_for("[ Node   2] Bob : ", screen=False)

        # Q removes the presence file; the others stay.
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)
        self.assertFalse(self.dir.exists("NOD.2"))
        self.assertTrue(self.dir.exists("NOD.5"))

        sue.command("Q")
        ann.command("Q")
        self.assertEqual(sue.exit_status(), 0)
        self.assertEqual(ann.exit_status(), 0)
        self.assert_only_lock_files_left()

    def test_lost_carrier_leaves_presence_for_next_session(self):
        bob = self.start(3, "Bob Smith")
        bob.join("Bob")
        self.assertTrue(self.dir.exists("NOD.3"))
        bob.hangup()
        deadline = time.monotonic() + HANG_LIMIT
        while bob.proc.isalive() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(bob.proc.isalive())
        self.assertTrue(self.dir.exists("NOD.3"))
        # The next session on node 3 cleans up before its alias prompt.
        again = self.start(3, "Bob Smith")
        again.reach_alias_prompt()
        self.assertFalse(self.dir.exists("NOD.3"))
        again.line("Bob")
        again.wait_for("Other People In Gabline")

    def test_presence_file_of_another_case_is_found(self):
        self.dir.write("nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n")
        sue = self.start(5, "Sue Jones")
        sue.join("Sue")
        self.assertIn("Node: 4 - Zed", sue.raw_text())

    def test_listing_pages_after_fifteen(self):
        for k in range(1, 16):
            self.dir.write(f"NOD.{k + 20}", f"|Node:| {k + 20} ^-^ Ghost{k} @From@ Nowhere\r\n")
        sue = self.start(5, "Sue Jones")
        sue.reach_alias_prompt()
        sue.line("Sue")
        # Node 5 comes first, then 14 ghosts fill the first page of 15.
        sue.wait_for("Ghost14")
        sue.wait_for("Press")
        self.assertNotIn("Ghost15", sue.text())
        sue.press_enter()
        sue.wait_for("Ghost15")

    def assert_only_lock_files_left(self):
        left = [n for n in self.dir.listing()
                if re.search(r"\.\d+$", n) or n.upper().startswith("~")]
        self.assertEqual(left, [], f"protocol or temporary files left: {left}")


if __name__ == "__main__":
    unittest.main()
