"""The sysop's settings file (GABLINE.INI) seen from outside: banned names
turned away unseen, masked words starred at every node, the alias rules on
DOOR32.SYS and DORINFO1.DEF, names that look like the sysop's or another
caller's marked, the inactivity limit, the sysop log kept to its size, a
bad value named in it and a long comment line that sets nothing. Each test
has its own door directory and file."""

import os
import re
import time
import unittest

from harness import Caller, DoorTestCase, door32_sys, door_sys, fd_caller

SAID = "Hello there"


def dorinfo(node, first="BOB", last="SMITH"):
    """A DORINFO1.DEF as a BBS writes it (no alias line)."""
    return "\r\n".join(["TEST BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1",
                        "0", first, last, "SPRINGFIELD", "1", "100", "60",
                        str(node)]) + "\r\n"


class SysopSettingsTest(DoorTestCase):
    def settings(self, text, **files):
        self.dir.write("GABLINE.INI", "[gabline]\r\n" + text)
        for name, content in files.items():
            self.dir.write(name, content)

    def start(self, node, name="Bob Smith", **kw):
        c = fd_caller(self.dir, self.dir.node(node, name=name), **kw)
        self.callers.append(c)
        return c

    def start_with(self, node, dropfile_name, dropfile, args=("/FD",)):
        cfg = self.dir.node(node, dropfile_name=dropfile_name, dropfile=dropfile)
        c = Caller(self.dir.path, [cfg, *args])
        self.callers.append(c)
        return c

    def to_alias_prompt(self, c):
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("=" * 76)
        c.wait_for("Press")
        c.press_enter()

    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def test_a_banned_name_is_turned_away_and_the_others_see_nothing(self):
        self.settings("BannedNames=banned.txt\r\n", **{"BANNED.TXT": "  ZORRO \r\nTroll\r\n"})
        sue = self.start(2, "Sue Jones")
        sue.join("Sue")
        # A DOOR.SYS whose handle (the first name here) is on the list.
        zorro = self.start(3, "Zorro Mask")
        zorro.wait_for("Sorry, the chat is closed to you.")
        self.assertEqual(zorro.exit_status(), 0)
        self.assertNotIn("Enter Alias", zorro.raw_text())
        # Written back as usual: the drop file is still a DOOR.SYS.
        self.assertIn("Zorro Mask", self.dir.read("node3/DOOR.SYS"))
        # A free alias typed at the prompt that is on the list.
        typed = self.start(4, "Ann Lee")
        self.to_alias_prompt(typed)
        typed.wait_for("Enter Alias to Use Here")
        typed.line("troll")
        typed.wait_for("Sorry, the chat is closed to you.")
        self.assertEqual(typed.exit_status(), 0)
        for node in (3, 4):
            self.assertFalse(self.dir.exists(f"NOD.{node}"))
        sue.command("W")
        sue.wait_for("Press")
        sue.settle()
        for hidden in ("Zorro", "troll", "Node: 3", "Node: 4"):
            self.assertNotIn(hidden, sue.raw_text())
        self.assertIn("The banned name Zorro was turned away", self.log())

    def test_a_masked_word_arrives_masked_at_every_node(self):
        self.settings("MaskedWords=MASKED.TXT\r\n", **{"MASKED.TXT": "ass\r\ndarn\r\n"})
        sue = self.start(2, "Sue Jones")
        sue.join("Sue")
        ann = self.start(3, "Ann Lee")
        ann.join("Ann")
        bob = self.start(4)
        bob.join("Darn")
        bob.command("E")
        bob.wait_for(">")
        bob.line("you ASS, what a class act")
        bob.line("")
        for other in (sue, ann):
            other.wait_for("[ Node   4] **** : ", screen=False)
            other.wait_for("you ***, what a class act", screen=False)
            self.assertNotIn("ASS,", other.raw_text())
            self.assertNotIn("Darn", other.raw_text())
        # An action's target too.
        bob.wait_for("Command")
        bob.command("A")
        bob.wait_for("Input Action (including the /) :")
        bob.line("/hug")
        bob.wait_for("Enter NAME (Not Node #) of Person Action is Directed:")
        bob.line("darn Sue")
        for c in (sue, ann, bob):
            c.wait_for("**** gives **** Sue a big warm hug!", screen=False)

    def test_markup_and_blanks_dodge_neither_the_ban_nor_the_mask(self):
        self.settings("BannedNames=banned.txt\r\nMaskedWords=masked.txt\r\n",
                      **{"banned.txt": "Troll Face\r\n", "masked.txt": "darn\r\n"})
        sue = self.start(2, "Sue Jones")
        sue.join("Sue")
        for node, dodge in ((3, "|Troll| Face"), (4, "Troll  Face")):
            troll = self.start(node, "Ann Lee")
            self.to_alias_prompt(troll)
            troll.wait_for("Enter Alias to Use Here")
            troll.line(dodge)
            troll.wait_for("Sorry, the chat is closed to you.")
            self.assertEqual(troll.exit_status(), 0)
            self.assertFalse(self.dir.exists(f"NOD.{node}"))
        bob = self.start(5)
        bob.join("Bob")
        bob.command("E")
        bob.wait_for(">")
        bob.line("what a d|a|rn shame")
        bob.line("")
        seen = sue.wait_for(re.compile(r"what a (\S*) shame"))
        self.assertRegex(seen.group(1), r"^\*+$")
        for hidden in ("d|a|rn", "darn", "Troll"):
            self.assertNotIn(hidden, sue.raw_text())

    def test_bbs_only_takes_the_door32_handle_without_a_prompt(self):
        self.settings("AliasRule=bbs-only\r\n")
        c = self.start_with(3, "DOOR32.SYS", door32_sys(2, -1, alias="Zork", node=3), args=())
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("=" * 76)
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Other People In Gabline")
        self.assertIn("Node: 3 - Zork", c.raw_text())
        self.assertNotIn("Enter Alias", c.raw_text())

    def test_bbs_when_empty_takes_the_dorinfo_first_name(self):
        self.settings("AliasRule=BBS-When-Empty\r\n")
        # The node number is the one in the file's name.
        empty = self.start_with(1, "DORINFO1.DEF", dorinfo(1))
        self.to_alias_prompt(empty)
        empty.wait_for("Enter Alias to Use Here")
        empty.line("")
        empty.wait_for("Other People In Gabline")
        empty.wait_for("Node: 1 - BOB")
        # A typed alias is kept as typed.
        typed = self.start_with(2, "DORINFO2.DEF", dorinfo(2, "ANN", "LEE"))
        typed.join("Annie")
        self.assertIn("Node: 2 - Annie", typed.raw_text())

    def test_names_like_the_sysops_or_a_present_callers_are_marked(self):
        self.settings("")  # the file alone turns the marks on
        bob = self.start(2)
        bob.join("Bob")
        fake = self.start(3, "Ann Lee")
        fake.join("sam  SYSOP")  # the configuration file's sysop is Sam Sysop
        self.assertIn("Node: 3 - sam  SYSOP (3)", fake.raw_text())
        twin = self.start(4, "Bob Jones")
        twin.join("BOB")
        self.assertIn("Node: 4 - BOB (4)", twin.raw_text())
        self.assertIn("Node: 2 - Bob ", twin.raw_text())
        twin.command("E")
        twin.wait_for(">")
        twin.line(SAID)
        twin.line("")
        bob.wait_for("[ Node   4] BOB (4) : ", screen=False)

    def test_without_the_file_the_same_names_are_not_marked(self):
        bob = self.start(2)
        bob.join("Bob")
        twin = self.start(4, "Bob Jones")
        twin.join("Bob")
        self.assertIn("Node: 4 - Bob ", twin.raw_text())
        self.assertNotIn("(4)", twin.raw_text())

    def test_the_inactivity_limit_of_the_file_ends_an_idle_caller(self):
        self.settings("InactivitySeconds=60\r\n")
        c = self.start(3)
        self.to_alias_prompt(c)
        c.wait_for("Enter Alias to Use Here")
        started = time.monotonic()
        c.wait_for("Keyboard timeout after 1.0 minutes . . .", timeout=120)
        # Ended at the file's limit, long before the door's own.
        self.assertGreaterEqual(time.monotonic() - started, 55)
        self.assertEqual(c.exit_status(), 0)
        self.assertRegex(self.log(), r"Session end: node 3, caller \"Bob Smith\", alias not "
                                     r"chosen, \d+ minutes?: inactivity\n")

    def test_the_log_rotates_at_its_size_and_keeps_one_older_copy(self):
        # A key the door does not know gives one log line at every start.
        self.settings("LogMaxKB=1\r\nColour=blue\r\n")
        self.dir.write("GABLINE.LOG", "first old line\n" + "x" * 1100 + "\n")
        for node, filler in ((3, None), (4, "second old line\n" + "y" * 1100 + "\n")):
            if filler:
                with open(os.path.join(self.dir.path, "GABLINE.LOG"), "a") as f:
                    f.write(filler)
            c = self.start(node)
            c.wait_for("Press")
            c.kill()
        old = self.dir.read("GABLINE.OLD")
        log = self.log()
        self.assertIn("second old line", old)
        self.assertNotIn("first old line", old + log)  # one older copy only
        self.assertIn("GABLINE.INI line 3: unknown key Colour in [gabline]; ignored", old)
        self.assertLess(len(log), 1024 + 200)
        self.assertTrue(self.dir.exists("LOGROT.LCK"))

    def test_the_log_is_utf8_and_no_line_holds_a_control_character(self):
        # The sysop reads it with tail -f on a UTF-8 terminal: the drop
        # file's CP437 letters arrive as letters, and escape sequences
        # (a retitle, a clear) written into the settings arrive as text.
        self.settings("BannedNames=banned.txt\r\nFarbe\x1b]2;owned\x07\x1b[2J=blue\r\n",
                      **{"banned.txt": b"Bj\x94rn\r\n"})
        cfg = self.dir.node(3, dropfile=door_sys(3, name="Bj\x94rn Smith").encode("latin-1"))
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        c.wait_for("Sorry, the chat is closed to you.")
        self.assertEqual(c.exit_status(), 0)
        log = self.dir.read("GABLINE.LOG", binary=True).decode("utf-8")  # strict
        self.assertIn("The banned name Bj\u00f6rn was turned away", log)
        self.assertIn("?]2;owned?", log)
        for ch in log:
            self.assertFalse(ch != "\n" and (ord(ch) < 32 or 127 <= ord(ch) <= 159), repr(ch))

    def test_a_bad_value_is_named_in_the_log_and_the_default_holds(self):
        self.settings("AliasRule=strict\r\nInactivitySeconds=soon\r\n")
        c = self.start(3)
        c.join("Bob")  # the prompt of the free rule, the alias as typed
        self.assertIn("Node: 3 - Bob", c.raw_text())
        log = self.log()
        self.assertIn("Node 3: GABLINE.INI line 2: AliasRule=strict is not free, bbs-when-empty "
                      "or bbs-only; it keeps its default (free)", log)
        self.assertIn("GABLINE.INI line 3: InactivitySeconds=soon is not a whole number from 60 "
                      "to 32767; it keeps its default (15000)", log)

    def test_a_long_comment_line_sets_nothing(self):
        # The tail of a comment too long for a line buffer once became a
        # setting: each of these would turn the alias prompt off.
        long_comment = "; " + "x" * 197 + "AliasRule=bbs-only"
        too_long = "; " + "x" * 1100 + "AliasRule=bbs-only"
        self.settings(f"AliasRule=free\r\n{long_comment}\r\n{too_long}\r\n")
        c = self.start(3)
        c.join("Bob")  # the prompt of the free rule, the alias as typed
        self.assertIn("Node: 3 - Bob", c.raw_text())
        log = self.log()
        self.assertIn("Node 3: GABLINE.INI line 4 is longer than 1024 characters; ignored", log)
        self.assertNotIn("line 3", log)


if __name__ == "__main__":
    unittest.main()
