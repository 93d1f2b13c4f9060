"""A caller's Ctrl-C, Ctrl-\\ and Ctrl-Z are keys, never signals: from the
first instant the door runs on the cooked terminal a BBS hands it, through
the visit, to the terminal put back at the end. And in the sysop's shell
they work as usual. A chat node does not even load the TLS library (only
the bridge uses it), so its first moments are the loader's alone."""

import os
import signal
import time
import unittest

from harness import DoorTestCase, HANG_LIMIT, fd_caller
from test_monitor import F5, Monitor, display_off_door_sys

OLD = 946684800  # the drop file's time before the visit
KEYS = b"\x03\x1c\x03\x1c"  # Ctrl-C, Ctrl-\
SIGS = (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP)


def signal_masks(pid):
    """The ignored and blocked signal sets of `pid` from /proc."""
    masks = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("SigIgn", "SigBlk"):
                masks[key] = int(value.strip(), 16)
    return masks


def keyboard_signals_held(pid):
    masks = signal_masks(pid)
    held = masks.get("SigIgn", 0) | masks.get("SigBlk", 0)
    return all(held & (1 << (int(s) - 1)) for s in SIGS)


class CallerSignalsTest(DoorTestCase):
    def test_ctrl_c_and_ctrl_backslash_from_the_first_instant_to_the_last(self):
        cfg = self.dir.node(3, name="Bob Smith")
        drop = os.path.join(self.dir.path, "node3", "DOOR.SYS")
        os.utime(drop, (OLD, OLD))
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        deadline = time.monotonic() + HANG_LIMIT
        # As soon as the door holds the three signals, the keys come; the
        # terminal is most likely still cooked then.
        while not keyboard_signals_held(c.proc.pid):
            self.assertLess(time.monotonic(), deadline, "the door never held the signals")
        c.send(KEYS)
        c.send(b"\x1a")  # Ctrl-Z: a stopped door would never get further
        c.wait_for("Press")
        c.send(KEYS)
        c.press_enter()
        c.wait_for("=" * 76)
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Enter Alias to Use Here")
        c.line("Bob")
        c.wait_for("Other People In Gabline")
        c.send(KEYS)
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Command")
        c.send(KEYS)
        c.command("Q")
        # Through the farewell and the terminal's restoring, until it ends.
        while c.proc.isalive():
            c.send(KEYS)
            c.pump(0.005)
            self.assertLess(time.monotonic(), deadline, "the door did not end")
        self.assertEqual(c.exit_status(), 0)
        self.assertGreater(os.stat(drop).st_mtime, OLD, "no write-back")
        self.assertFalse(self.dir.exists("NOD.3"))


def keys_from_twenty_ms(c, execed, until):
    """Ctrl-C, Ctrl-\\ and Ctrl-Z in turn on the caller's terminal, one
    every 5 ms from 20 ms after the door's exec until `until()` is true."""
    keys = b"\x03\x1c\x1a"
    due = execed + 0.020
    sent = 0
    while not until():
        time.sleep(max(0.0, due - time.monotonic()))
        c.send(keys[sent % 3:sent % 3 + 1])
        c.pump(0)
        sent += 1
        due += 0.005
    return sent


def stopped(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


class EarlyKeysTest(DoorTestCase):
    def test_ctrl_c_from_twenty_milliseconds_after_exec_leaves_the_door_running(self):
        cfg = self.dir.node(3, name="Bob Smith")
        c = fd_caller(self.dir, cfg)  # returns once the door's exec is done
        self.callers.append(c)
        execed = time.monotonic()
        # Through the loader's end, the libraries' start-up and the door's
        # own start, for half a second.
        keys_from_twenty_ms(c, execed, lambda: time.monotonic() > execed + 0.5)
        self.assertTrue(c.proc.isalive(), "a key ended the door")
        self.assertFalse(stopped(c.proc.pid), "Ctrl-Z stopped the door")
        c.reach_alias_prompt()
        c.line("Bob")
        c.wait_for("Other People In Gabline")
        c.wait_for("Press")
        c.press_enter()
        c.wait_for("Command")
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)

    def test_ctrl_c_while_a_start_up_notice_waits_on_the_cooked_terminal(self):
        # A configuration that names no drop file the door knows: the notice
        # and its pause come before the door ever makes the terminal raw, so
        # every key of the caller is a signal to the terminal all along.
        drop = self.dir.write("node1/USER.TXT", "whatever\r\n")
        cfg = self.dir.write("node1/gab.cfg", f"{drop}\r\nTest BBS\r\nSam\r\nSysop\r\n")
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        execed = time.monotonic()
        deadline = execed + HANG_LIMIT
        sent = keys_from_twenty_ms(
            c, execed, lambda: not c.proc.isalive() or stopped(c.proc.pid)
            or time.monotonic() > deadline)
        self.assertGreater(sent, 100)  # the pause lasts seconds
        self.assertFalse(c.proc.isalive() and stopped(c.proc.pid), "Ctrl-Z stopped the door")
        self.assertEqual(c.exit_status(), 0)  # its own end, not a signal's
        self.assertIn("Configuration error!", self.dir.read("GABLINE.LOG"))

    def test_a_chat_node_has_no_tls_library_mapped(self):
        cfg = self.dir.node(3, name="Bob Smith")
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        c.join("Bob")
        with open(f"/proc/{c.proc.pid}/maps") as f:
            maps = f.read()
        self.assertIn("libc.so", maps)  # the listing is the process's libraries
        self.assertNotIn("libgnutls", maps)
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)


class ShellSignalsTest(DoorTestCase):
    def test_ctrl_c_ends_a_command_in_the_sysops_shell(self):
        cfg = self.dir.node(4, dropfile=display_off_door_sys(4))
        bob = fd_caller(self.dir, cfg)
        self.callers.append(bob)
        bob.join("Bob")
        # A monitor started with the keyboard signals ignored, as from a
        # script: the shell it starts gets them back all the same.
        old = [signal.signal(s, signal.SIG_IGN) for s in SIGS]
        try:
            mon = Monitor(self.dir.path, 4)
        finally:
            for s, h in zip(SIGS, old):
                signal.signal(s, h)
        self.callers.append(mon)
        mon.wait_for(lambda: "Bob Smith" in mon.row(24), "the status row")
        bob.command("E")
        bob.wait_for(">")
        mon.send(F5)
        bob.wait_for("Sysop has exited to DOS ...")
        mon.send("sleep 60\r")
        time.sleep(0.5)
        mon.send("\x03")
        mon.send("echo status-$?\r")
        mon.wait_text("status-130", timeout=20)
        mon.send("exit\r")
        bob.wait_for("I'm back. Thanks for waiting!")
        mon.send("\x1d")
        self.assertEqual(mon.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
