"""Hostile and broken input: what a caller pastes at the prompts, XOFF
without XON, and sysop and message files full of garbage. No node crashes
or blocks another; the door goes on or ends through its error path."""

import fcntl
import os
import struct
import termios
import time
import unittest

from harness import DoorTestCase, fd_caller, HANG_LIMIT

MEGABYTE = 1 << 20


def keys_unread(c):
    """How many bytes typed to `c` its door has not read from its terminal."""
    fd = os.open(os.readlink(f"/proc/{c.proc.pid}/fd/0"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
    finally:
        os.close(fd)


class HostileInputTest(DoorTestCase):
    def start(self, node, **kw):
        cfg = self.dir.node(node, name=f"Caller {node}")
        c = fd_caller(self.dir, cfg, **kw)
        self.callers.append(c)
        return c

    def to_prompt(self, c, alias):
        c.reach_alias_prompt()
        c.line(alias)
        c.wait_for("Other People In Gabline", screen=False)
        while "Command" not in c.text():
            c.settle(0.3)
            if "Press" in c.text() and "Command" not in c.text():
                c.press_enter()
        c.wait_for("Command")

    def paste(self, c, data, chunk=4096):
        """Sends a big paste while reading what the door sends back, so that
        neither side's buffer fills. The echo (a prompt a key) is kept but
        not drawn: the emulator would take minutes for it."""
        for i in range(0, len(data), chunk):
            c.send(data[i:i + chunk])
            c.pump(0.001, render=False)

    def until_keys_done(self, c, others, quiet=3.0):
        """Waits until `c`'s door has read every key of a paste and no door
        has written for `quiet` seconds (longer than any pause a command
        makes), reading every caller's terminal meanwhile: the commands sent
        the others lines, and a door whose terminal is not read waits on it.
        A prompt seen earlier may still have keys behind it."""
        deadline = time.monotonic() + 4 * HANG_LIMIT
        last = time.monotonic()
        while time.monotonic() < deadline:
            got = False
            for x in (c, *others):
                got = x.pump(0.05) or got
            if got or keys_unread(c):
                last = time.monotonic()
            elif time.monotonic() - last >= quiet:
                return
        self.fail("the paste's keys were never all taken; screen:\n" + c.text())

    def back_to_prompt(self, c, others=()):
        """Brings `c` back to the command prompt after a paste whose rest
        ran as commands (a help screen's pages, a prompt for a node): once
        every key was taken, Enter until an Enter is answered by the prompt,
        twice in a row. The screen alone cannot tell: a "Press (ENTER)" the
        paste's keys overwrote leaves an older prompt where the cursor is."""
        self.until_keys_done(c, others)
        answered = 0
        for _ in range(200):
            before = len(c.raw_text())
            c.press_enter()
            c.settle(0.3)
            answered = answered + 1 if c.raw_text().find("Command", before) >= 0 else 0
            if answered == 2:
                return
        self.fail("never back at the command prompt; screen:\n" + c.text())

    def wait_raw(self, c, text, since, others):
        """Waits until `text` is in what `c` was sent after raw offset
        `since`, reading the others' terminals too, as their callers would."""
        deadline = time.monotonic() + HANG_LIMIT
        while c.raw_text().find(text, since) < 0:
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {text!r}; screen:\n" + c.text())
            for x in (c, *others):
                x.pump(0.02)

    def public_round_trip(self, sender, receiver, text):
        sent_from = len(sender.raw_text())
        heard_from = len(receiver.raw_text())
        sender.command("E")
        self.wait_raw(sender, ">", sent_from, [receiver])
        sender.line(text)
        sender.line("")
        self.wait_raw(receiver, text, heard_from, [sender])
        self.wait_raw(sender, "Command", sent_from, [receiver])

    def test_garbage_at_the_prompts_leaves_both_nodes_working(self):
        ann = self.start(1)
        bob = self.start(2)
        junk = bytes(range(256)) * 16 + b"\x1b[2J\x1b[99;99H\x1b]0;x\x07" + b"\x00" * 64
        # At the alias prompt: high bytes, NUL, escape sequences.
        ann.reach_alias_prompt()
        self.paste(ann, junk.replace(b"\r", b"").replace(b"\n", b"").replace(b"\x13", b""))
        ann.line("")
        ann.line("Ann")
        self.to_prompt(bob, "Bob")
        # A megabyte at the idle prompt and at a message line.
        self.paste(ann, b"z" * MEGABYTE)
        ann.settle(0.5)
        self.public_round_trip(bob, ann, "bob still talks")
        ann.command("E")
        ann.wait_for(">")
        self.paste(ann, (b"y" * 1000 + junk.replace(b"\r", b"").replace(b"\x13", b"")) * 200)
        ann.line("")
        ann.line("")
        # What the message's 18 lines did not take went to the prompt as
        # keys: commands, help pages, prompts of their own.
        self.back_to_prompt(ann, others=(bob,))
        self.public_round_trip(bob, ann, "and again")
        self.public_round_trip(ann, bob, "ann answers")
        for c in (ann, bob):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)

    def test_xoff_without_xon_holds_only_that_node(self):
        ann = self.start(1)
        bob = self.start(2)
        cid = self.start(3)
        self.to_prompt(ann, "Ann")
        self.to_prompt(bob, "Bob")
        self.to_prompt(cid, "Cid")
        ann.send(b"\x13")  # XOFF, and never XON
        for k in range(5):
            self.public_round_trip(bob, cid, f"line {k} while ann is held")
        self.public_round_trip(cid, bob, "cid too")
        # Ann's door still takes the quit and ends.
        ann.send(b"\x11")
        ann.wait_for("line 4 while ann is held", screen=False)
        for c in (ann, bob, cid):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)

    def test_broken_sysop_and_message_files(self):
        garbage = bytes(range(256)) * 64
        # Forty lines of binary garbage: twenty pairs, none of them /WAVE.
        line = bytes(b for b in range(256) if b not in (10, 13, 26)) * 4
        self.dir.write("action.dat", b"\r\n".join([line] * 40) + b"\r\n")
        self.dir.write("paction.dat", b"/ODD\r\n")
        self.dir.write("1.ART", b"Lobby\r\nBarkeep\r\n99999999999999\r\nonly line\r\n")
        self.dir.write("2.ART", b"Lobby\r\nBarkeep\r\n-5\r\n")
        self.dir.write("NOD.7", b"")  # a presence file with no line yet
        self.dir.write("NOD.8", b"\x00\xff" * 5000)
        ann = self.start(1)
        bob = self.start(2)
        self.to_prompt(ann, "Ann")
        self.to_prompt(bob, "Bob")
        # A message file of a megabyte, with no line ends, for Ann.
        self.dir.write("PU000001.1", b"~" + b"m" * MEGABYTE + b"~")
        self.dir.write("PU000002.1", garbage)
        ann.settle(1.0)
        self.public_round_trip(bob, ann, "after the big file")
        self.assertFalse(self.dir.exists("PU000001.1"))
        # Actions from a garbage table: not found, and the door goes on.
        ann.command("A")
        ann.wait_for("Input Action")
        ann.line("/WAVE")
        ann.wait_for("NOT Available")
        # An odd node-action table goes to the error path with its report.
        bob.command("K")
        bob.wait_for("Input Action")
        bob.line("/ODD")
        self.assertEqual(bob.exit_status(), 0)
        self.assertTrue(self.dir.exists("ATRIUM.ERR") or self.dir.exists("atrium.err"))
        ann.command("Q")
        self.assertEqual(ann.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
