"""What a bridge tells of its link: a bridge that has not linked (nothing
listens on its server's port) is shown as such in W and to a caller who
joins, and no longer once a real ngircd takes the link; a bridge started in
a terminal shows there every line it writes to the sysop log."""

import os
import signal
import unittest

import pexpect

from harness import BIN, HANG_LIMIT, DoorDir, fd_caller
from irc_support import NGIRCD, BridgeProcess, IrcServer, bridge_ini, free_port, wait_until

NOT_LINKED = "The bridge to #gabline is not linked: what is said here waits for it."


class BridgeStateTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if hasattr(p, "cleanup"):
                p.cleanup()  # a server: stopped, its files gone
            elif hasattr(p, "stop"):
                p.stop()
            else:
                p.kill()
        self.dir.cleanup()

    def presence(self):
        try:
            return self.dir.read("NOD.50")
        except OSError:
            return ""

    @unittest.skipIf(NGIRCD is None, "ngircd is not installed")
    def test_a_bridge_not_linked_is_shown_so_in_w_and_at_the_join(self):
        port = free_port()  # nobody listens there yet
        bridge = BridgeProcess(self.dir, bridge_ini(port, "testbbs", 50, "Test BBS"))
        self.procs.append(bridge)
        wait_until(lambda: "|Link:| down" in self.presence(), "the link state: down")
        bob = fd_caller(self.dir, self.dir.node(3))
        self.procs.append(bob)
        bob.join("Bob")
        joined = bob.raw_text()
        self.assertIn("#gabline From IRC 127.0.0.1  (not linked)", joined)
        self.assertIn(NOT_LINKED, joined)

        irc = IrcServer("irc.test", port=port).start()
        self.procs.append(irc)
        bridge.wait_log("Joined #gabline")
        wait_until(lambda: "|Link:| up" in self.presence(), "the link state: up")
        bob.command("W")
        bob.wait_for("Other People In Gabline")
        bob.wait_for("Press")
        listing = bob.raw_text()[len(joined):]
        self.assertIn("#gabline From IRC 127.0.0.1", listing)
        self.assertNotIn("not linked", listing)

    def test_a_bridge_in_a_terminal_shows_what_it_logs(self):
        path = self.dir.write("BRIDGE.INI", bridge_ini(free_port(), "testbbs", 50, "Test BBS"))
        os.chmod(path, 0o600)
        term = pexpect.spawn(BIN, ["BRIDGE"], cwd=self.dir.path, dimensions=(25, 80),
                             encoding="utf-8", codec_errors="replace")
        try:
            term.expect("Node 50: Bridge started on node 50 for #gabline", timeout=HANG_LIMIT)
            term.expect("IRC link to 127.0.0.1 not made", timeout=HANG_LIMIT)
        finally:
            term.kill(signal.SIGTERM)
            term.close(force=True)
        self.assertIn("Bridge started on node 50", self.dir.read("GABLINE.LOG"))
        # Not in a terminal: the log alone.
        quiet = BridgeProcess(self.dir, bridge_ini(free_port(), "testbbs", 51, "Test BBS"),
                              settings_name="QUIET.INI")
        self.procs.append(quiet)
        quiet.wait_log("Bridge started on node 51")
        quiet.stop()
        self.assertNotIn("Bridge started", quiet.output())


if __name__ == "__main__":
    unittest.main()
