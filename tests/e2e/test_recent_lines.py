"""Recent lines for late joiners: what was said before a caller came is
shown after the presence listing, once, and only when the sysop's settings
ask for it."""

import fcntl
import os
import re
import time
import unittest

from harness import HANG_LIMIT, DoorTestCase, fd_caller

SETTINGS = "[gabline]\r\nRecentLines=15\r\nRecentMinutes=60\r\n"
HEADING = "Said before you came:"
RULE = "-" * 77
STAMP = r"\d\d:\d\d "


class RecentLinesTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.dir.write("action.dat", "/WAVE\r\n% waves at ~\r\n")
        self.dir.write("paction.dat", "/WINK\r\n% (node #) winks at you\r\n")

    def turn_on(self):
        self.dir.write("GABLINE.INI", SETTINGS)

    def start(self, node, alias, join=True):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"))
        self.callers.append(c)
        if join:
            c.join(alias)
        return c

    def say(self, c, *lines):
        c.command("E")
        c.wait_for(">")
        for line in lines:
            c.line(line)
        c.line("")
        c.wait_for("Command", screen=False)

    def record(self):
        return self.dir.read("RECENT.DAT", binary=True) if self.dir.exists("RECENT.DAT") else b""

    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def wait_until(self, done):
        # Callers' terminals are drained while waiting, so no door stalls.
        deadline = time.monotonic() + HANG_LIMIT
        while not done():
            for c in self.callers:
                c.pump(0.02)
            if time.monotonic() > deadline:
                self.fail(f"never came true; RECENT.DAT: {self.record()!r}; log: {self.log()!r}")

    def wait_recorded(self, text):
        # The sender adds its entry after the delivery.
        self.wait_until(lambda: text.encode("cp437") in self.record())

    def test_lines_said_before_a_caller_came_are_shown_after_the_listing_once(self):
        self.turn_on()
        sue = self.start(2, "Sue")
        for i in range(1, 6):
            self.say(sue, f"public line {i}")
        sue.command("A")
        sue.wait_for("Input Action (including the /) :")
        sue.line("/wave")
        sue.wait_for("Enter NAME (Not Node #) of Person Action is Directed:")
        sue.line("all")
        sue.wait_for("Sue waves at all", screen=False)
        # A private line and a node action, both to Sue's own node: not kept.
        sue.command("P")
        sue.wait_for("Enter Node Number to Send Message To:")
        sue.line("2")
        sue.wait_for(">")
        sue.line("psst, only me")
        sue.line("")
        sue.wait_for("psst, only me", screen=False)
        sue.command("K")
        sue.wait_for("Input Action (including the /) :")
        sue.line("/wink")
        sue.wait_for("Enter NODE NUMBER that the action is Directed:")
        sue.line("2")
        sue.wait_for("winks at you", screen=False)
        self.wait_recorded("Sue waves at all")

        ann = self.start(5, "Ann")
        ann.settle(0.5)
        screen = ann.text()
        rows = [r for r in screen.split("\n") if r]
        self.assertEqual(rows[0], HEADING, screen)
        expected = []
        for i in range(1, 6):
            expected += [STAMP + re.escape("[ Node   2] Sue :"), STAMP + f"public line {i}"]
        expected += [STAMP + re.escape("[Node  2] - Sue waves at all")]
        for pattern, row in zip(expected, rows[1:]):
            self.assertRegex(row, "^" + pattern + "$", screen)
        self.assertEqual(rows[len(expected) + 1], RULE, screen)
        self.assertTrue(rows[len(expected) + 2].startswith("Command"), screen)
        seen = ann.raw_text()
        for i in range(1, 6):
            self.assertEqual(seen.count(f"public line {i}"), 1, seen)
        self.assertEqual(seen.count("Sue waves at all"), 1, seen)
        self.assertNotIn("psst, only me", seen)
        self.assertNotIn("winks at you", seen)
        # The record holds the five lines and the action: CR LF lines, an
        # entry's first line of stamp, node and count.
        entries = re.findall(rb"^(\d+) (\d+) (\d+)\r$", self.record(), re.M)
        self.assertEqual([(n, c) for _, n, c in entries], [(b"2", b"2")] * 5 + [(b"2", b"1")])
        self.assertNotIn(b"private", self.record())

    def test_a_line_said_while_the_joiner_chooses_its_alias_arrives_once(self):
        self.turn_on()
        sue = self.start(2, "Sue")
        ann = self.start(5, "Ann", join=False)
        ann.wait_for("Press")
        ann.press_enter()
        ann.wait_for("Press")
        ann.press_enter()
        ann.wait_for("Enter Alias to Use Here")
        self.say(sue, "while you chose")
        self.wait_recorded("while you chose")
        ann.line("Ann")
        ann.wait_for("Other People In Gabline")
        ann.wait_for("Press")
        # Said after Ann's presence file was written (stamps are whole
        # seconds, and a line of the second she came counts as before her):
        # it reaches her live.
        self.wait_until(lambda: self.dir.exists("NOD.5"))
        time.sleep(1.1)
        self.say(sue, "after you came")
        ann.press_enter()
        ann.wait_for("after you came")
        ann.settle(0.5)
        seen = ann.raw_text()
        self.assertEqual(seen.count("while you chose"), 1, seen)
        self.assertEqual(seen.count("after you came"), 1, seen)
        block = seen[seen.index(HEADING):seen.index(RULE)]
        self.assertIn("while you chose", block)
        self.assertNotIn("after you came", block)

    def test_a_screen_filled_past_its_bottom_keeps_the_newest_and_the_prompt(self):
        # Sixteen messages of two lines each: of the last fifteen the joiner
        # is shown the newest ten, as many as fit the 80 x 25 screen under
        # the heading with the rule and the prompt.
        self.turn_on()
        sue = self.start(2, "Sue")
        for i in range(1, 17):
            self.say(sue, f"message {i:02d}")
        self.wait_recorded("message 16")
        ann = self.start(5, "Ann")
        ann.settle(0.5)
        rows = [r for r in ann.text().split("\n") if r]
        self.assertEqual(rows[0], HEADING, ann.text())
        expected = []
        for i in range(7, 17):
            expected += [STAMP + re.escape("[ Node   2] Sue :"), STAMP + f"message {i:02d}"]
        for pattern, row in zip(expected, rows[1:]):
            self.assertRegex(row, "^" + pattern + "$", ann.text())
        self.assertEqual(rows[21], RULE, ann.text())
        self.assertTrue(rows[22].startswith("Command"), ann.text())
        self.assertNotIn("message 06", ann.raw_text())

    def bytes_after_listing(self, node):
        c = self.start(node, f"N{node}")
        c.settle(0.5)
        raw = bytes(c.raw)
        # From the Enter prompt under the listing to the end: the clear
        # screen and the command prompt.
        return raw[raw.rindex(b"Press"):]

    def test_off_nothing_is_shown_and_the_bytes_are_the_designs(self):
        # Settings that say off, no settings file at all, and on with an
        # empty record all show the same bytes after the listing.
        sue = self.start(2, "Sue")
        self.say(sue, "said with no settings")
        without = self.bytes_after_listing(3)
        self.dir.write("GABLINE.INI", "[gabline]\r\nRecentLines=0\r\n")
        self.say(sue, "said while off")
        off = self.bytes_after_listing(4)
        self.assertFalse(self.dir.exists("RECENT.DAT"))
        self.assertFalse(self.dir.exists("RECENT.LCK"))
        self.turn_on()
        on_but_empty = self.bytes_after_listing(6)
        self.assertEqual(off, without)
        self.assertEqual(on_but_empty, without)
        self.assertNotIn(HEADING.encode(), without)

    def test_a_locked_or_unreadable_record_leaves_the_join_working(self):
        self.turn_on()
        sue = self.start(2, "Sue")
        self.say(sue, "before the lock")
        self.wait_recorded("before the lock")
        ann = self.start(5, "Ann")
        # Another process holds the record's lock: Sue's line still reaches
        # Ann, it is only left out of the record, and the sysop is told.
        fd = os.open(os.path.join(self.dir.path, "RECENT.LCK"), os.O_RDWR)
        try:
            fcntl.lockf(fd, fcntl.LOCK_EX)
            self.say(sue, "while it is locked")
            ann.wait_for("while it is locked", screen=False)
            # Sue gives up after 50 ms and says so in the sysop's log.
            self.wait_until(lambda: "RECENT.LCK" in self.log())
            # A caller joins meanwhile: reading takes no lock.
            bob = self.start(7, "Bob")
            bob.wait_for("before the lock", screen=False)
        finally:
            os.close(fd)
        self.assertNotIn(b"while it is locked", self.record())

        # A record that cannot be read (a directory in its place).
        os.remove(os.path.join(self.dir.path, "RECENT.DAT"))
        os.mkdir(os.path.join(self.dir.path, "RECENT.DAT"))
        joe = self.start(8, "Joe")
        self.assertNotIn(HEADING, joe.raw_text())
        self.say(sue, "still talking")
        joe.wait_for("still talking", screen=False)
        self.assertIn("Recent lines not shown", self.log())


if __name__ == "__main__":
    unittest.main()
