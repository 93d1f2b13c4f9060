"""The caller's line on standard I/O: typed keys echo into the editor,
Ctrl-S holds the door's output until Ctrl-Q and neither becomes text, and
closing the caller's side ends the door."""

import time
import unittest

from harness import DoorTestCase, DoorDir, fd_caller, HANG_LIMIT


class CallerLineTest(DoorTestCase):
    def start(self, node, alias):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"))
        self.callers.append(c)
        c.join(alias)
        return c

    def test_flow_control_and_echo(self):
        ann = self.start(1, "Ann")
        bob = self.start(2, "Bob")

        # Keys typed at ">" echo as they are typed; Ctrl-S and Ctrl-Q inside
        # the line are flow control, never text.
        bob.command("E")
        bob.wait_for(">")
        bob.type("hel")
        bob.wait_for(">hel")
        bob.send(b"\x13\x11")
        bob.type("lo")
        bob.line("")
        bob.line("")
        ann.wait_for("[ Node   2] Bob : ", screen=False)
        ann.wait_for("hello", screen=False)
        self.assertNotIn(b"\x13", bytes(ann.raw))
        self.assertNotIn(b"\x11", bytes(ann.raw))

        # Ann holds her output: Bob's line does not reach her screen until
        # she sends Ctrl-Q, and then it does.
        ann.send(b"\x13")
        time.sleep(0.3)
        bob.command("E")
        bob.wait_for(">")
        bob.line("while held")
        bob.line("")
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            ann.pump(0.1)
        self.assertNotIn("while held", ann.raw_text())
        ann.send(b"\x11")
        ann.wait_for("while held", screen=False)

    def test_closing_the_line_ends_the_door(self):
        ann = self.start(3, "Ann")
        ann.hangup()
        deadline = time.monotonic() + HANG_LIMIT
        while ann.proc.isalive() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(ann.proc.isalive())
        self.assertEqual(ann.proc.exitstatus, 0)


if __name__ == "__main__":
    unittest.main()
