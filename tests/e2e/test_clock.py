"""The door on the test clock: every process of a test sees the same time,
and a session that runs across midnight (and the new year) keeps its
messages in order and counts its minutes across the day's end.

On the real clock the same visits run without waiting for midnight."""

import re
import time
import unittest

from harness import (FAKE_START, DoorTestCase, HANG_LIMIT,
                     fd_caller, now)


def seconds_to_midnight():
    t = time.localtime(now())
    return 86400 - (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec)


class TestClockTest(DoorTestCase):
    def start(self, node, name, **kw):
        cfg = self.dir.node(node, name=name, **kw)
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        return c

    def say(self, caller, text):
        caller.command("E")
        caller.wait_for(">")
        caller.line(text)
        caller.line("")
        caller.wait_for("Command")

    def test_the_door_runs_on_the_tests_clock(self):
        # A drop file that is not there: the error's log lines carry the
        # door's date and time, which must be this test's.
        cfg = self.dir.write("gab.cfg", f"{self.dir.path}/none/DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n")
        before = time.localtime(now() - 2)
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        self.assertEqual(c.exit_status(), 0)
        after = time.localtime(now() + 2)
        log = self.dir.read("ATRIUM.ERR")
        stamp = re.search(r" ON (\d\d-\d\d-\d{4}) AT (\d\d:\d\d:\d\d)", log)
        self.assertIsNotNone(stamp, log)
        seen = time.strptime(" ".join(stamp.groups()), "%m-%d-%Y %H:%M:%S")
        self.assertLessEqual(time.mktime(before), time.mktime(seen), log)
        self.assertLessEqual(time.mktime(seen), time.mktime(after), log)

    def test_a_chat_across_midnight(self):
        bob = self.start(2, "Bob Smith", minutes=60)
        bob.join("Bob")
        sue = self.start(5, "Sue Jones", minutes=60)
        sue.join("Sue")
        self.say(bob, "before midnight")
        sue.wait_for("before midnight", screen=False)

        # On a clock that starts shortly before midnight, wait until the
        # day (and, on 31 December, the year) has ended.
        left = seconds_to_midnight()
        crossing = bool(FAKE_START) and left < 300
        if crossing:
            midnight = now() + left
            deadline = time.monotonic() + left + HANG_LIMIT
            while now() < midnight + 2:
                self.assertLess(time.monotonic(), deadline, "the clock did not pass midnight")
                bob.pump(0.5)
                sue.pump(0.5)
            self.say(sue, "after midnight")
            bob.wait_for("after midnight", screen=False)
        self.say(bob, "the last line")
        sue.wait_for("the last line", screen=False)
        # Sue saw Bob's lines in the order he sent them, midnight or not.
        text = sue.raw_text()
        self.assertLess(text.index("before midnight"), text.index("the last line"))

        for c in (bob, sue):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)
        # The write-back counts the minutes used across midnight: a few
        # minutes, not a day or a negative span.
        for node in (2, 5):
            lines = self.dir.read(f"node{node}/DOOR.SYS").split("\r\n")
            minutes_left = int(lines[18])
            self.assertGreaterEqual(minutes_left, 60 - (5 if crossing else 2), lines[18])
            self.assertLessEqual(minutes_left, 60, lines[18])
        self.assertEqual(sorted(n for n in self.dir.listing() if re.match(r"PU", n)), [])


if __name__ == "__main__":
    unittest.main()
