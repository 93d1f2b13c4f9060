"""The evening's story in the sysop log: every session ends with one line in
GABLINE.LOG naming the node, the caller, the chat name, the minutes and why,
whichever way it ended: the caller's quit, the time limit, a lost carrier, a
refusal (a banned name, a node number below 1). A refusal's text stays on the
caller's screen before the door ends, so a BBS that redraws its menu at once
still lets it be read. (The inactivity limit's line is checked in
test_sysop_settings.py and the sysop's F8 in test_monitor.py, beside the
tests that already end a call that way.)"""

import re
import time
import unittest

from harness import DoorTestCase, door_sys, fd_caller

END_LINE = re.compile(r"Node (-?\d+): Session end: node (-?\d+), caller (.*?), alias (.*?), "
                      r"(\d+) minutes?: (.*)$", re.M)


class SessionLogTest(DoorTestCase):
    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def ends(self):
        """The session-end lines so far, as (node, caller, alias, why)."""
        return [(int(m.group(2)), m.group(3), m.group(4), m.group(6))
                for m in END_LINE.finditer(self.log())]

    def start(self, node, name, **kw):
        c = fd_caller(self.dir, self.dir.node(node, name=name, **kw))
        self.callers.append(c)
        return c

    def test_each_way_a_call_ends_leaves_one_line(self):
        # The caller quits.
        ann = self.start(1, "Ann Smith")
        ann.join("Annie")
        ann.command("Q")
        self.assertEqual(ann.exit_status(), 0)
        self.assertEqual(self.ends(), [(1, '"Ann Smith"', '"Annie"', "quit")])

        # The time runs out (one minute left at the start).
        tim = self.start(2, "Tim Smith", minutes=1)
        tim.wait_for("Sorry, but your time has expired!")
        self.assertEqual(tim.exit_status(), 0)
        self.assertEqual(self.ends()[-1], (2, '"Tim Smith"', "not chosen", "time limit"))

        # The caller hangs up at the prompt.
        bob = self.start(3, "Bob Smith")
        bob.join("Bob")
        bob.hangup()
        deadline = time.monotonic() + 30
        while len(self.ends()) < 3:
            self.assertLess(time.monotonic(), deadline, self.log())
            time.sleep(0.1)
        self.assertEqual(self.ends()[-1], (3, '"Bob Smith"', '"Bob"', "carrier lost"))

        # A node number no node has: refused at the start.
        cfg = self.dir.node(4, dropfile=door_sys(0, name="Zed Smith"))
        zed = fd_caller(self.dir, cfg)
        self.callers.append(zed)
        zed.wait_for("not available on this node")
        self.assertEqual(zed.exit_status(), 0)
        self.assertEqual(self.ends()[-1], (0, '"Zed Smith"', "not chosen",
                                           "refused (node number 0)"))
        self.assertEqual(len(self.ends()), 4)

    def test_a_banned_caller_reads_the_refusal_and_the_log_names_it(self):
        self.dir.write("GABLINE.INI", "[gabline]\r\nBannedNames=BANNED.TXT\r\n")
        self.dir.write("BANNED.TXT", "Troll\r\n")
        troll = self.start(5, "Troll")
        troll.wait_for("Sorry, the chat is closed to you.")
        shown = time.monotonic()
        self.assertEqual(troll.exit_status(), 0)
        # Three seconds on the screen before the door gives the caller back.
        self.assertGreaterEqual(time.monotonic() - shown, 2.5)
        self.assertEqual(self.ends(), [(5, '"Troll"', "not chosen",
                                        "refused (the banned name Troll)")])


if __name__ == "__main__":
    unittest.main()
