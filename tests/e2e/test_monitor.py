"""The sysop's monitor: a node's local screen and keys from another terminal."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pexpect
import pyte

from harness import BIN, HANG_LIMIT, DoorDir, door_sys, fd_caller

# The keys of an xterm, as the monitor's terminal sends them.
UP = "\x1b[A"
HOME = "\x1b[H"
F5 = "\x1b[15~"
F8 = "\x1b[19~"
F10 = "\x1b[21~"
ESC = "\x1b"


class Monitor:
    """`gabline MONITOR n` on its own pseudo terminal, read through pyte."""

    def __init__(self, door_dir, node, env=None):
        full_env = dict(os.environ, TERM="xterm", SHELL="/bin/sh", LANG="C.UTF-8")
        full_env.update(env or {})
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.raw = ""
        self.proc = pexpect.spawn(BIN, ["MONITOR", str(node)], cwd=door_dir, env=full_env,
                                  dimensions=(25, 80), encoding="utf-8",
                                  codec_errors="replace")

    def pump(self, timeout=0.1):
        try:
            data = self.proc.read_nonblocking(65536, timeout)
        except (pexpect.TIMEOUT, pexpect.EOF):
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def row(self, n):
        return self.screen.display[n - 1]

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def wait_for(self, test, what, timeout=HANG_LIMIT):
        """Waits until test() is true; `what` names it in the failure."""
        deadline = time.monotonic() + timeout
        while not test():
            if time.monotonic() > deadline:
                raise AssertionError(f"monitor: timed out waiting for {what}; screen:\n"
                                     f"{self.text()}")
            self.pump()

    def wait_text(self, needle, timeout=HANG_LIMIT):
        self.wait_for(lambda: needle in self.text() or needle in self.raw, repr(needle),
                      timeout)

    def send(self, keys):
        self.proc.send(keys)

    def time_left(self):
        """The minutes left on the node's status row 25 (columns 70-73)."""
        m = re.match(r"\s*(\d+)", self.row(25)[69:73])
        return int(m.group(1)) if m else None

    def exit_status(self, timeout=HANG_LIMIT):
        deadline = time.monotonic() + timeout
        while self.proc.isalive():
            self.pump()
            if time.monotonic() > deadline:
                raise AssertionError("monitor did not end")
        self.pump()
        self.proc.close()
        return self.proc.exitstatus

    def kill(self):
        if self.proc.isalive():
            self.proc.kill(signal.SIGKILL)
        self.proc.close(force=True)


def list_nodes(door_dir):
    done = subprocess.run([BIN, "MONITOR"], cwd=door_dir, capture_output=True,
                          timeout=HANG_LIMIT, check=True)
    return "\n" + done.stdout.decode("utf-8")


def display_off_door_sys(node, **kw):
    """A DOOR.SYS whose line 6 (the local display) is "N"."""
    lines = door_sys(node, **kw).split("\r\n")
    lines[5] = "N"
    return "\r\n".join(lines)


class MonitorTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            p.kill()
        self.dir.cleanup()

    def caller(self, node, alias="Bob", **kw):
        cfg = self.dir.node(node, dropfile=display_off_door_sys(node, **kw))
        c = fd_caller(self.dir, cfg)
        self.procs.append(c)
        c.join(alias)
        return c

    def monitor(self, node):
        m = Monitor(self.dir.path, node)
        self.procs.append(m)
        return m

    def open_line_editor(self, caller):
        """The public message's line input: the sysop keys act there."""
        caller.command("E")
        caller.wait_for(">")

    def test_time_key_chat_and_send_back_through_the_monitor(self):
        bob = self.caller(3, name="Bob Smith", city="Springfield")
        listing = list_nodes(self.dir.path)
        self.assertRegex(listing, r"\n3\s+Bob\s+Bob Smith\s+Springfield\s+\d+")

        mon = self.monitor(3)
        # The status rows are there though the local display is off.
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the caller's name on row 24")
        mon.wait_for(lambda: mon.time_left() is not None, "the time left on row 25")
        self.assertIn("Command", mon.text())

        self.open_line_editor(bob)
        before = mon.time_left()
        mon.send(UP)
        # A minute may end between the two readings: five more, less that one.
        mon.wait_for(lambda: mon.time_left() in (before + 5, before + 4),
                     f"{before + 5} minutes left")

        mon.send(F10)
        bob.wait_for("Sysop CHAT active at")
        mon.wait_text("Sysop CHAT active at")
        mon.send("Hello from the sysop\r")
        bob.wait_for("Hello from the sysop")
        bob.line("Hi sysop")
        mon.wait_text("Hi sysop")
        mon.send(ESC)
        bob.wait_for("Sysop CHAT ended at")
        bob.wait_for("Press")
        bob.press_enter()
        bob.settle()

        drop = os.path.join(self.dir.path, "node3", "DOOR.SYS")
        written = os.stat(drop).st_mtime_ns
        time.sleep(0.05)
        mon.send(F8)
        self.assertEqual(bob.exit_status(), 0)
        self.assertGreater(os.stat(drop).st_mtime_ns, written)
        self.assertEqual(mon.exit_status(), 0)
        self.assertIn("has ended", mon.raw)
        self.assertFalse(self.dir.exists("MON3.SCK"))
        self.assertRegex(self.dir.read("GABLINE.LOG"),
                         r"Session end: node 3, caller \"Bob Smith\", alias \"Bob\", \d+ "
                         r"minutes?: the sysop's key \(F8\)\n")

    def test_shell_runs_in_the_monitors_terminal(self):
        bob = self.caller(4)
        mon = self.monitor(4)
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the status row")
        self.open_line_editor(bob)
        mon.send(F5)
        bob.wait_for("Sysop has exited to DOS ...")
        mon.send("echo shell-$((6*7))\r")
        mon.wait_text("shell-42")
        mon.send("exit\r")
        bob.wait_for("I'm back. Thanks for waiting!")
        # The monitor shows the node again, status rows and all.
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the status row after the shell")
        mon.send("\x1d")  # Ctrl-] detaches; the node goes on
        self.assertEqual(mon.exit_status(), 0)
        bob.press_enter()
        bob.line("")
        bob.wait_for("Command")
        self.assertTrue(bob.proc.isalive())

    def test_at_the_prompt_the_sysop_keys_act_and_text_is_dropped(self):
        bob = self.caller(7)
        mon = self.monitor(7)
        mon.wait_for(lambda: mon.time_left() is not None, "the status row")
        before = mon.time_left()
        # Not a line editor, yet the sysop's keys do what they do there:
        # cursor-up gives five minutes; text from the monitor goes nowhere.
        mon.send(UP + "zq")
        mon.wait_for(lambda: mon.time_left() in (before + 5, before + 4),
                     f"{before + 5} minutes left")
        mon.send(HOME)
        mon.wait_for(lambda: "F10=Chat" in mon.row(25), "the key help on row 25")
        mon.send(HOME)
        mon.wait_for(lambda: "HOME=Help" in mon.row(25), "the status back on row 25")
        mon.send(F10)
        bob.wait_for("Sysop CHAT active at")
        mon.send(ESC)
        bob.wait_for("Sysop CHAT ended at")
        bob.wait_for("Press")
        bob.press_enter()
        bob.wait_for("Command")
        # The screen as it was before the chat, with its one prompt: the
        # wait at the prompt goes on without printing another.
        bob.settle()
        self.assertEqual(bob.text().count("Command [?]:"), 1, bob.text())
        # Only the five minutes of cursor-up added; a minute may have ended
        # meanwhile.
        self.assertIn(mon.time_left(), (before + 5, before + 4))
        # The caller's next line holds only what the caller types.
        self.open_line_editor(bob)
        bob.line("mine")
        bob.line("")
        bob.settle()
        self.assertNotIn("zq", bob.raw_text())

    def test_the_shell_from_the_prompt_and_the_prompt_again(self):
        bob = self.caller(10)
        mon = self.monitor(10)
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the status row")
        bob.settle()
        mon.send(F5)
        bob.wait_for("Sysop has exited to DOS ...")
        mon.send("echo prompt-$((6*7))\r")
        mon.wait_text("prompt-42")
        mon.send("exit\r")
        bob.wait_for("I'm back. Thanks for waiting!")
        bob.wait_for("Press")
        bob.press_enter()
        bob.wait_for(re.compile(r"Command \[\?\]: *$", re.M))
        self.assertTrue(bob.proc.isalive())

    def test_f8_sends_a_caller_idling_at_the_prompt_back(self):
        bob = self.caller(8)
        mon = self.monitor(8)
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the status row")
        bob.settle()
        mon.send(F8)
        self.assertEqual(bob.exit_status(), 0)
        self.assertIn("Thank you for using", bob.raw_text())
        self.assertEqual(mon.exit_status(), 0)

    def test_a_long_paste_into_the_sysop_chat_arrives_whole(self):
        bob = self.caller(9)
        mon = self.monitor(9)
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the status row")
        mon.send(F10)
        bob.wait_for("Sysop CHAT active at")
        # Far more than the 64 keys a node keeps waiting, in one write, as
        # a terminal pastes; the words wrap at the end of the row.
        words = [f"w{i:03d}" for i in range(120)]
        mon.send(" ".join(words) + "\r")
        bob.wait_for("w119")
        bob.settle()
        self.assertIn(" ".join(words), " ".join(bob.text().split()))
        mon.send(ESC)
        bob.wait_for("Sysop CHAT ended at")

    def test_caller_keys_are_never_sysop_keys(self):
        bob = self.caller(6)
        self.open_line_editor(bob)
        # F10, F8 and ESC typed by the caller are dropped, never sysop keys.
        bob.send(F10 + F8 + ESC + "x\r")
        bob.settle()
        self.assertNotIn("Sysop CHAT", bob.raw_text())
        self.assertTrue(bob.proc.isalive())
        for row in (24, 25):
            self.assertNotIn("HOME=Help", bob.row(row))
            self.assertNotIn("Bob Smith", bob.row(row))

    def test_run_outside_the_door_directory_it_says_where_to_run_it(self):
        bob = self.caller(5)
        elsewhere = tempfile.mkdtemp(prefix="gabline-elsewhere.")
        try:
            listing = list_nodes(elsewhere)
        finally:
            shutil.rmtree(elsewhere, ignore_errors=True)
        self.assertIn(f"No node is running in {elsewhere}: it holds no monitor socket "
                      "(MON<n>.SCK).\nRun gabline MONITOR in the door directory", listing)
        self.assertIn("Bob", list_nodes(self.dir.path))
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)

    def test_killed_node_leaves_a_socket_the_next_session_replaces(self):
        first = self.caller(5)
        self.assertIn("Bob", list_nodes(self.dir.path))
        first.kill()
        self.assertTrue(self.dir.exists("MON5.SCK"))
        self.assertNotRegex(list_nodes(self.dir.path), r"\n5\s")
        self.assertIn("MON5.SCK is left by a session that ended", list_nodes(self.dir.path))

        second = self.caller(5, alias="Sue", name="Sue Jones")
        self.assertRegex(list_nodes(self.dir.path), r"\n5\s+Sue\s+Sue Jones")
        mon = self.monitor(5)
        mon.wait_for(lambda: "Sue Jones" in mon.row(24), "the new session's status row")
        mon.send("\x1d")
        self.assertEqual(mon.exit_status(), 0)
        self.assertTrue(second.proc.isalive())


if __name__ == "__main__":
    unittest.main()
