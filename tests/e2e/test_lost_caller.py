"""A caller lost at every kind of wait of the door, both by the line closing
(the caller's side of the terminal goes away) and by SIGHUP alone with the
terminal left open: the door ends with exit code 0, writes the drop file
back and leaves the terminal as it found it."""

import codecs
import os
import signal
import termios
import time
import unittest

from harness import Caller, DoorDir, DoorTestCase, fd_caller, HANG_LIMIT
from test_monitor import F5, F10, Monitor


def to_alias_prompt(c):
    c.reach_alias_prompt()


def to_command_prompt(c):
    to_alias_prompt(c)
    c.line("Lost")
    while True:
        c.settle(0.3)
        if "Command" in c.text():
            return
        c.wait_for("Press")
        c.press_enter()


def at_brief_screen(c):
    c.wait_for("Press")


def at_graphics_detection(c):
    # The caller's terminal never answers the cursor query.
    deadline = time.monotonic() + HANG_LIMIT
    while b"\x1b[6n" not in c.raw and time.monotonic() < deadline:
        c.pump(0.1)


def at_message_line(c):
    to_command_prompt(c)
    c.command("E")
    c.wait_for(">")
    c.type("half a line")


def at_node_entry(c):
    to_command_prompt(c)
    c.command("P")
    c.wait_for("Send Message To")


def at_held_output(c):
    to_command_prompt(c)
    c.send(b"\x13")  # XOFF, never followed by XON
    c.command("W")
    c.settle(0.5)


def long_brief(test, node):
    """A plain caller's brief screen of 40 lines: the caller stops at the
    page prompt after the first page."""
    test.dir.write("brief.asc", "".join(f"brief line {i}\r\n" for i in range(1, 41)))


def at_screen_file_page(c):
    c.wait_for("brief line 21")
    c.wait_for("to Exit")


def no_ansi_brief(test, node):
    """An ANSI caller whose brief.ans is missing: "File not found!" and a
    two-second pause."""
    os.remove(os.path.join(test.dir.path, "brief.ans"))


def at_delay_pause(c):
    c.wait_for("File not found!")


def with_monitor(test, node):
    """The sysop watches the node from a monitor; reach opens the sysop chat
    from there."""
    test.monitor_node = node


def at_sysop_chat(c, test):
    to_command_prompt(c)
    mon = Monitor(test.dir.path, test.monitor_node)
    test.callers.append(mon)
    mon.wait_text("Command")
    mon.send(F10)
    c.wait_for("Sysop CHAT active at")
    c.type("half a line to the sysop")
    mon.wait_text("half a line to the sysop")


# (name, how to reach the wait, whether the terminal answers the cursor
# query, what the door directory needs first: None or prepare(test, node))
WAITS = [
    ("graphics detection", at_graphics_detection, False),
    ("brief screen Enter prompt", at_brief_screen, True),
    ("alias prompt", to_alias_prompt, True),
    ("idle prompt", to_command_prompt, True),
    ("message line", at_message_line, True),
    ("node entry", at_node_entry, True),
    ("output held by XOFF", at_held_output, True),
    ("screen file page prompt", at_screen_file_page, False, long_brief),
    ("DelaySeconds pause", at_delay_pause, True, no_ansi_brief),
    ("sysop chat", at_sysop_chat, True, with_monitor),
]


class LostCallerTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.dirs = [self.dir]
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            try:
                c.kill()
            except Exception:
                pass
        for d in self.dirs:
            d.cleanup()

    def wait_exit(self, c):
        """Reaps the door; its exit code."""
        deadline = time.monotonic() + HANG_LIMIT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(c.proc.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            try:
                c.pump(0.05)
            except Exception:
                time.sleep(0.05)
        self.fail("the door did not end after losing its caller")

    def lose(self, node, reach, answer_dsr, how, prepare=None):
        if prepare is not None:
            # A door directory of its own, so that the change stays with
            # this wait.
            self.dir = DoorDir()
            self.dirs.append(self.dir)
            prepare(self, node)
        cfg = self.dir.node(node, name="Lost Caller")
        drop = os.path.join(self.dir.path, f"node{node}", "DOOR.SYS")
        os.utime(drop, (1_000_000_000, 1_000_000_000))
        c = fd_caller(self.dir, cfg, answer_dsr=answer_dsr)
        self.callers.append(c)
        if prepare is with_monitor:
            reach(c, self)
        else:
            reach(c)
        if how == "line closed":
            os.close(c.proc.child_fd)
            code = self.wait_exit(c)
        else:
            c.signal(signal.SIGHUP)
            code = self.wait_exit(c)
            # The terminal is still there: the door restored the cooked
            # modes the BBS handed it (read before the door changed them, a
            # snapshot taken here after the spawn could already be raw).
            after = termios.tcgetattr(c.proc.child_fd)
            self.assertEqual(after[3] & (termios.ECHO | termios.ICANON),
                             termios.ECHO | termios.ICANON)
            self.assertEqual(after[0] & termios.IXON, termios.IXON)
        self.assertEqual(code, 0)
        self.assertGreater(os.stat(drop).st_mtime, 1_000_000_000,
                           "the drop file was not written back")
        leftovers = [n for n in self.dir.listing() if n.startswith("~")]
        self.assertEqual(leftovers, [])

    def test_lost_at_every_wait(self):
        node = 1
        for name, reach, answer_dsr, *prepare in WAITS:
            for how in ("line closed", "SIGHUP"):
                with self.subTest(wait=name, how=how):
                    self.lose(node, reach, answer_dsr, how, *prepare)
                node += 1


class LocalShellTest(DoorTestCase):
    def test_a_hang_up_signal_ends_the_sysops_shell_and_the_door(self):
        c = Caller(self.dir.path, ["LOCAL"], answer_dsr=False,
                   env={"TERM": "xterm", "SHELL": "/bin/sh", "LANG": "C.UTF-8"})
        self.callers.append(c)
        c._decoder = codecs.getincrementaldecoder("utf-8")("replace")  # curses speaks UTF-8
        to_alias_prompt(c)
        c.send(F5)  # the sysop's shell, on the sysop's own terminal
        c.settle(0.5)
        c.send("echo shell-$((6*7))\r")
        c.wait_for("shell-42", screen=False)
        c.send("sleep 30\r")
        c.settle(0.3)
        signalled = time.monotonic()
        c.signal(signal.SIGTERM)
        # The door passes the hang-up on to the shell and does not outwait
        # it: it ends long before the shell's command would have.
        self.assertEqual(c.exit_status(), 0)
        self.assertLess(time.monotonic() - signalled, 10)


if __name__ == "__main__":
    unittest.main()
