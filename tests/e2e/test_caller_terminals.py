"""What the caller's own terminal decides: a plain-text terminal that never
answers the ANSI query, a terminal that sends UTF-8, and a caller the door
cannot serve."""

import codecs
import os
import re
import unittest

from harness import DoorTestCase, Caller, fd_caller, HANG_LIMIT, DSR_QUERY

# Box-drawing and block characters of code page 437 as the screen shows them.
BOX_CHARS = set("│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀")


class PlainTextCallerTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.dir.write("action.dat", "/WAVE\r\n% waves at ~\r\n")
        # Longer than a page: the page prompt comes between.
        self.dir.write("pHELP.asc", "".join(f"help line {k}\r\n" for k in range(1, 31)))

    def test_a_whole_visit_sends_no_escape_and_no_nul_after_the_queries(self):
        plain = fd_caller(self.dir, self.dir.node(1, name="Pat Plain"), answer_dsr=False)
        self.callers.append(plain)
        ann = fd_caller(self.dir, self.dir.node(2, name="Ann Smith"))
        self.callers.append(ann)
        ann.join("Ann")

        plain.wait_for("Press")
        plain.press_enter()
        plain.wait_for("=" * 76)
        plain.wait_for("Press")
        banner = plain.text()
        plain.press_enter()
        plain.wait_for("Enter Alias to Use Here")
        plain.line("Pat")
        plain.wait_for("Other People In Gabline")
        plain.wait_for("Press")
        plain.press_enter()
        plain.wait_for("Command")

        # Every command that shows something, and lines from another node.
        ann.command("E")
        ann.wait_for(">")
        ann.line("hello plain")
        ann.line("")
        plain.wait_for("hello plain")
        plain.command("E")
        plain.wait_for(">")
        plain.line("hello ansi")
        plain.line("")
        ann.wait_for("hello ansi")
        for key in ("W", "?", "H"):
            plain.settle(0.3)
            plain.command(key)
            if key == "H":
                plain.wait_for("or (E) to Exit")
                plain.settle(0.3)
                plain.press_enter()
                plain.wait_for("help line 30")
            plain.wait_for(re.compile(r"Press \(ENTER\) to Continue\s*$", re.M))
            plain.settle(0.3)
            plain.press_enter()
        plain.command("A")
        plain.wait_for("Input Action (including the /) :")
        plain.line("/wave")
        plain.wait_for("Enter NAME (Not Node #) of Person Action is Directed:")
        plain.line("Ann")
        ann.wait_for("Pat waves at Ann")
        plain.wait_for("Pat waves at Ann")
        plain.command("Q")
        self.assertEqual(plain.exit_status(), 0)

        raw = bytes(plain.raw)
        self.assertEqual(raw.count(DSR_QUERY), 2)
        after = raw.split(DSR_QUERY)[-1]
        self.assertNotIn(b"\x1b", after)
        self.assertNotIn(b"\x00", after)

        # The banner: its title on a line of its own, the box as rows of
        # its own, never a row of box pieces run together.
        rows = banner.split("\n")
        self.assertIn("Gabline  -  the Multinode Chat Door  -  Version 1.0",
                      [r.strip() for r in rows])
        framed = [r for r in rows if BOX_CHARS & set(r)]
        self.assertTrue(framed, banner)
        for r in framed:
            self.assertRegex(r.strip(), r"^(╔═+╗|║ +║|╚═+╝)$", banner)


class Utf8KeysTest(DoorTestCase):
    def join_typing_utf8(self, c, alias):
        c.reach_alias_prompt()
        c.send(alias.encode("utf-8") + b"\r")
        c.wait_for("Other People In Gabline")
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Command")

    def test_accented_alias_and_line_reach_cp437_and_utf8_nodes(self):
        jose = fd_caller(self.dir, self.dir.node(1, name="Jose Muller"))
        cp437 = fd_caller(self.dir, self.dir.node(2, name="Ann Smith"))
        utf8 = fd_caller(self.dir, self.dir.node(3, name="Uli Smith"), "/UTF8")
        self.callers += [jose, cp437, utf8]
        cp437.join("Ann")
        # The /UTF8 node's screen is read as UTF-8.
        utf8.join("Uli")
        self.join_typing_utf8(jose, "José Müller")
        self.assertIn(b"Jos\x82 M\x81ller", self.dir.read("NOD.1", binary=True))

        jose.command("E")
        jose.wait_for(">")
        # An emoji has no CP437 glyph; bytes that are no UTF-8 are dropped.
        jose.send("café crème 😀 ok".encode("utf-8") + b" \xff\xfe\x80end\r")
        jose.press_enter()
        cp437.wait_for("José Müller")
        cp437.wait_for("café crème  ok end")
        utf8.wait_for("café crème  ok end".encode("utf-8"))
        utf8.wait_for("José Müller".encode("utf-8"))
        jose.wait_for("café crème  ok end")  # the editor's echo
        for c in (cp437, utf8):
            self.assertNotIn(b"\xf0\x9f", bytes(c.raw))


class RefusedCallerTest(DoorTestCase):
    def test_a_second_session_on_a_busy_node_tells_its_caller(self):
        ann = fd_caller(self.dir, self.dir.node(4, name="Ann Smith"))
        self.callers.append(ann)
        ann.join("Ann")
        ann.settle(0.3)
        ann_screen, ann_bytes = ann.text(), len(ann.raw)

        intruder = fd_caller(self.dir, self.dir.node(4, name="Zed Smith"))
        self.callers.append(intruder)
        intruder.wait_for("Sorry, the chat is not available on this node right now. "
                          "Please tell the sysop.")
        self.assertEqual(intruder.exit_status(), 0)
        self.assertIn(b"Please tell the sysop.\r\n", bytes(intruder.raw))

        ann.settle(0.3)
        self.assertEqual(len(ann.raw), ann_bytes)
        self.assertEqual(ann.text(), ann_screen)
        ann.command("Q")
        self.assertEqual(ann.exit_status(), 0)

    def test_a_start_up_error_before_the_line_is_known_tells_nobody(self):
        # No drop file and no /FD: nothing names the caller's line, so the
        # door touches no line and the sysop log says the caller was told
        # nothing. (With /FD the caller is told: test_startup.py.)
        cfg = self.dir.write("bad/gab.cfg", "/nonexistent/DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n")
        c = Caller(self.dir.path, [cfg])
        self.callers.append(c)
        self.assertEqual(c.exit_status(), 0)
        self.assertNotIn(b"Sorry", bytes(c.raw))
        self.assertIn("The caller was told nothing", self.dir.read("GABLINE.LOG"))


class LocalSessionTest(DoorTestCase):
    def test_returning_you_to_dos_stays_on_the_sysops_terminal(self):
        c = Caller(self.dir.path, ["LOCAL"], answer_dsr=False, env={"TERM": "xterm"})
        self.callers.append(c)
        c._decoder = codecs.getincrementaldecoder("utf-8")("replace")  # curses speaks UTF-8
        c.reach_alias_prompt()
        c.line("Sysop")
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Command")
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)
        raw = bytes(c.raw)
        # Whatever curses did last to leave its screen (xterm: back to the
        # normal screen), the text comes after it.
        left_at = max(raw.rfind(b"\x1b[?1049l"), raw.rfind(b"\x1b[2J"))
        self.assertIn(b"Returning you to DOS", raw[left_at:])
        self.assertIn("Returning you to DOS", c.text())


if __name__ == "__main__":
    unittest.main()
