"""Callers as Linux BBSes hand them to the door: a cooked pseudo terminal
(echo on, CR made LF, Ctrl-C live), Enter sent as CR, CR LF or CR NUL,
Backspace sent as 127, and a hang-up that is a SIGHUP alone."""

import os
import re
import signal
import time
import unittest

from harness import DoorTestCase, DoorDir, HANG_LIMIT, DSR_QUERY, fd_caller

PROMPT = "Command [?]:"
PRESS = "Press (ENTER) to Continue"
OLD = 946684800  # 2000-01-01: the drop file's time before the visit


class EnterKeysTest(DoorTestCase):
    def start(self, node, name, **kw):
        cfg = self.dir.node(node, name=name)
        os.utime(self.drop_path(node), (OLD, OLD))
        c = fd_caller(self.dir, cfg, **kw)
        self.callers.append(c)
        return c

    def drop_path(self, node):
        return os.path.join(self.dir.path, f"node{node}", "DOOR.SYS")

    def written_back(self, node):
        return os.stat(self.drop_path(node)).st_mtime > OLD

    def test_each_enter_key_gives_one_prompt_and_one_echo(self):
        listener = self.start(5, "Sue Jones")
        listener.join("Sue")
        for label, enter in (("CR", b"\r"), ("CR LF", b"\r\n"),
                             ("CR NUL", b"\r\0")):
            with self.subTest(label):
                c = self.start(2, "Bob Smith", enter=enter)
                self.addCleanup(c.kill)
                c.join("Zork")
                self.assertIn("^-^ Zork @From@", self.dir.read("NOD.2"))
                c.command("E")
                c.wait_for(">")
                c.line("Quokka sings")
                c.line("")
                listener.wait_for(b"mQuokka sings\x1b[0m")
                c.wait_for(re.compile(re.escape(PROMPT) + r"(.|\n)*"
                                      + re.escape(PROMPT)))
                c.settle()
                raw = c.raw_text()
                # Three Enter prompts, one alias prompt, the command prompt
                # after the join and after the message: each exactly once.
                self.assertEqual(raw.count(PRESS), 3)
                self.assertEqual(raw.count("Enter Alias to Use Here"), 1)
                self.assertEqual(raw.count(PROMPT), 2)
                # Typed text echoed once, by the door alone.
                self.assertIn("Here : Zork\r\n", raw)
                self.assertEqual(raw.count("Quokka sings"), 1)
                # The terminal answer to the graphics query never shows.
                self.assertIsNone(re.search(r"\d+;\d+R", c.text()))
                c.command("Q")
                self.assertEqual(c.exit_status(), 0)

                # The other node got the alias and the line as typed.
                heard = bytes(listener.raw)
                self.assertIn(b"mZork\x1b[0m", heard)
                self.assertEqual(heard.count(b"Quokka"),
                                 heard.count(b"mQuokka sings\x1b[0m"))
                self.assertNotIn(b"\x00", heard)
        listener.command("Q")
        self.assertEqual(listener.exit_status(), 0)

    def test_delete_key_corrects_a_typo_for_the_other_node(self):
        listener = self.start(5, "Sue Jones")
        listener.join("Sue")
        c = self.start(2, "Bob Smith", enter=b"\r\n")
        c.join("Bob")
        c.command("E")
        c.wait_for(">")
        c.line("Helo\x7flo there")
        c.line("")
        listener.wait_for(b"mHello there\x1b[0m")
        heard = bytes(listener.raw)
        self.assertNotIn(b"\x7f", heard)
        self.assertNotIn(b"Helo", heard)

    def test_sighup_alone_ends_the_door_promptly(self):
        # The BBS sends the signal and keeps the terminal open: no end of
        # file ever comes. Moments where the door is waiting on something
        # other than the chat's prompt are the ones that can hang.
        def at_detection(c):
            c.wait_for(DSR_QUERY)

        def at_enter_prompt(c):
            c.wait_for("Press")

        def at_command_prompt(c):
            c.join("Bob")

        def in_editor(c):
            c.join("Bob")
            c.command("E")
            c.wait_for(">")
            c.type("half a li")

        cases = [
            ("graphics detection", at_detection, signal.SIGHUP, False),
            ("enter prompt", at_enter_prompt, signal.SIGHUP, False),
            ("command prompt", at_command_prompt, signal.SIGHUP, True),
            ("line editor", in_editor, signal.SIGHUP, True),
            ("command prompt, SIGTERM", at_command_prompt, signal.SIGTERM,
             True),
        ]
        for label, reach, sig, joined in cases:
            with self.subTest(label):
                if self.dir.exists("NOD.3"):
                    os.remove(os.path.join(self.dir.path, "NOD.3"))
                c = self.start(3, "Bob Smith",
                               answer_dsr=reach is not at_detection)
                self.addCleanup(c.kill)
                reach(c)
                c.signal(sig)
                self.assertEqual(c.exit_status(timeout=HANG_LIMIT), 0)
                self.assertTrue(self.written_back(3))
                # A lost carrier leaves the presence file for the next
                # session on the node, which clears it.
                self.assertEqual(self.dir.exists("NOD.3"), joined)


if __name__ == "__main__":
    unittest.main()
