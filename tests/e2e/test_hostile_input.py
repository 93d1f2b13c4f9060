"""Hostile and broken input: what a caller pastes at the prompts, XOFF
without XON, and sysop and message files full of garbage. No node crashes
or blocks another; the door goes on or ends through its error path."""

import os
import re
import time
import unittest

from harness import DoorTestCase, DoorDir, fd_caller, HANG_LIMIT

MEGABYTE = 1 << 20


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
        neither side's buffer fills."""
        for i in range(0, len(data), chunk):
            c.send(data[i:i + chunk])
            c.pump(0.001)

    def public_round_trip(self, sender, receiver, text):
        sender.command("E")
        sender.wait_for(">")
        sender.line(text)
        sender.line("")
        receiver.wait_for(text, screen=False)
        sender.wait_for("Command")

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
        ann.settle(0.5)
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
