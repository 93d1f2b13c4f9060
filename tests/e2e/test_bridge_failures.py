"""The IRC bridge when things are not as they should be: TLS with a
certificate it was not told to trust and with the right one, a password
kept out of every log, a server that accepts and never reads, links planted
for the bridge's node by another account of the door's group, settings the
bridge refuses to start with (the password never quoted) and a long comment
line that sets nothing."""

import os
import socket
import subprocess
import tempfile
import shutil
import threading
import unittest

from harness import BIN, DoorTestCase, HANG_LIMIT, fd_caller, without_test_clock
from irc_support import (LOOPBACK, NGIRCD, OPENSSL, BridgeProcess, IrcClient, IrcServer,
                         bridge_ini, free_port, make_test_ca, wait_until)
from test_bridge import say, wait_count

PASSWORD = "s3cret-Pass-77"


class BridgeCase(DoorTestCase):
    def bridge(self, ini):
        b = BridgeProcess(self.dir, ini)
        self.cleanups.append(b.stop)
        return b

    def caller(self, node, name, alias):
        c = fd_caller(self.dir, self.dir.node(node, name=name))
        self.callers.append(c)
        c.join(alias)
        return c

    def assert_password_in_no_log(self, bridge):
        for name in os.listdir(self.dir.path):
            path = os.path.join(self.dir.path, name)
            if name == "BRIDGE.INI" or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                self.assertNotIn(PASSWORD.encode(), f.read(), name)
        self.assertNotIn(PASSWORD, bridge.output())


@unittest.skipIf(NGIRCD is None or OPENSSL is None,
                 "ngircd and openssl are needed for the bridge's TLS test")
class TlsTest(BridgeCase):
    def test_untrusted_certificate_refused_then_trusted_ca_connects(self):
        certs = tempfile.mkdtemp(prefix="gabline-ca.")
        self.cleanups.append(lambda: shutil.rmtree(certs, ignore_errors=True))
        ca, cert, key = make_test_ca(certs)
        server = IrcServer("irc1.test", password=PASSWORD, tls=(cert, key)).start()
        self.cleanups.append(server.cleanup)

        # Not told to trust the test's CA: refused, said in the log, no
        # connection made.
        untrusting = self.bridge(bridge_ini(server.tls_port, "boardone", 50, "Board One",
                                            tls=True, password=PASSWORD))
        untrusting.wait_log("certificate was refused")
        self.assertNotIn("Joined", untrusting.log())
        self.assertEqual(untrusting.stop(), 0)

        trusting = self.bridge(bridge_ini(server.tls_port, "boardone", 50, "Board One",
                                          tls=True, ca_file=ca, password=PASSWORD))
        trusting.wait_log("Joined #gabline")
        alice = IrcClient(server.port, "alice", password=PASSWORD)
        self.cleanups.append(alice.close)
        bob = self.caller(3, "Bob Smith", "Bob")
        say(bob, "over tls")
        alice.wait_message("<Bob@Board One> over tls")
        alice.say("back over tls")
        wait_count(bob, "back over tls")
        self.assert_password_in_no_log(trusting)


class SilentServer:
    """Accepts connections and never reads or writes a byte."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind((LOOPBACK, 0))
        self.sock.listen(5)
        self.port = self.sock.getsockname()[1]
        self.conns = []
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.conns.append(conn)

    def close(self):
        self.sock.close()
        for c in self.conns:
            c.close()


class StalledServerTest(BridgeCase):
    def test_a_server_that_never_reads_stalls_no_caller(self):
        server = SilentServer()
        self.cleanups.append(server.close)
        bridge = self.bridge(bridge_ini(server.port, "boardone", 50, "Board One",
                                        password=PASSWORD))
        wait_until(lambda: server.conns, "the bridge's connection")
        bob = self.caller(3, "Bob Smith", "Bob")
        sue = self.caller(5, "Sue Jones", "Sue")
        for i in range(5):
            say(bob, f"local line {i}")
            wait_count(sue, f"local line {i}")
        say(sue, "still talking")
        wait_count(bob, "still talking")
        bridge.wait_log("local lines wait for the link")
        self.assertEqual(bridge.proc.poll(), None)
        self.assert_password_in_no_log(bridge)


class HostileServer:
    """A fake IRC server that greets the bridge, lets it join, and then
    sends what no real server would relay: a 10,000-character line, NUL and
    other control bytes, escape sequences, bytes that are no UTF-8."""

    def __init__(self, lines):
        self.lines = lines
        self.sock = socket.socket()
        self.sock.bind((LOOPBACK, 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.conn = None
        self.go = threading.Event()  # set once a caller is there to see it
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            self.conn, _ = self.sock.accept()
            self.read_until(b"USER")
            self.conn.sendall(b":evil.test 001 boardone :hi\r\n")
            self.read_until(b"JOIN")
            self.conn.sendall(b":boardone!u@h JOIN #gabline\r\n")
            self.go.wait(HANG_LIMIT)
            for line in self.lines:
                self.conn.sendall(line + b"\r\n")
            while self.conn.recv(4096):
                pass
        except OSError:
            pass

    def read_until(self, word):
        buf = b""
        while word not in buf:
            data = self.conn.recv(4096)
            if not data:
                raise OSError("closed")
            buf += data

    def close(self):
        self.sock.close()
        if self.conn:
            self.conn.close()


class HostileServerTest(BridgeCase):
    def test_what_a_hostile_server_sends_reaches_callers_harmless(self):
        server = HostileServer([
            b":eve!u@h PRIVMSG #gabline :" + b"z" * 10000,
            b":eve!u@h PRIVMSG #gabline :nul\x00here \x1b[5;1H\x1b[2Jgone \x9b2J \xc2\x9b" b"2J end",
            b":e\x1bv|e!u@h PRIVMSG #gabline :\x01ACTION \x1b]0;x\x07waves\x01",
            b":eve!u@h PRIVMSG #gabline :last",
        ])
        self.cleanups.append(server.close)
        bridge = self.bridge(bridge_ini(server.port, "boardone", 50, "Board One"))
        bridge.wait_log("Joined #gabline")
        bob = self.caller(3, "Bob Smith", "Bob")
        bob.settle(0.3)
        before = len(bob.raw)
        server.go.set()
        wait_count(bob, "last")
        raw = bytes(bob.raw[before:])
        for bad in (b"\x00", b"\x1b[2J", b"\x1b[5;1H", b"\x1b]", b"\x07", b"\x9b"):
            self.assertNotIn(bad, raw)
        text = bob.raw_text()
        self.assertEqual(text.count("z" * 70), 18)
        self.assertNotIn("z" * 71, text)
        self.assertIn("nulhere gone", text)
        self.assertIn("waves", text)
        self.assertEqual(bridge.proc.poll(), None)


INTRUDER = 47012  # another account in the door's group (no account of the system)
PRIVATE_LINE = "root:TOP-SECRET-first-line-of-a-private-file"


@unittest.skipIf(NGIRCD is None, "ngircd is not installed: the bridge's IRC tests need it")
class PlantedLinkTest(BridgeCase):
    """Message files for the bridge's node that are links to the door
    account's private files: the bridge refuses them as every node does,
    so no line of the target reaches the group-readable log or the
    channel."""

    def plant(self, target, name):
        path = os.path.join(self.dir.path, name)
        if os.geteuid() != 0:
            os.symlink(target, path)
            return
        # As another account of the door's group, as the shared-directory
        # tests play it: the door directory is the group's, setgid.
        os.chown(self.dir.path, os.geteuid(), INTRUDER)
        os.chmod(self.dir.path, 0o2770)
        subprocess.run(["setpriv", f"--reuid={INTRUDER}", f"--regid={INTRUDER}",
                        "--clear-groups", "ln", "-s", target, path], check=True,
                       timeout=HANG_LIMIT, env=without_test_clock(os.environ))

    def test_a_planted_link_for_the_bridges_node_is_never_read(self):
        private = tempfile.mkdtemp(prefix="gabline-private.")
        self.cleanups.append(lambda: shutil.rmtree(private, ignore_errors=True))
        os.chmod(private, 0o711)
        secret = os.path.join(private, "users.dat")
        shaped = os.path.join(private, "notes.txt")  # shaped like a public message
        for path, text in ((secret, PRIVATE_LINE + "\r\nsecond line\r\n"),
                           (shaped, "}[} ~Node~  @ 3@}]} |Bob| : \r\n" + PRIVATE_LINE + "\r\n")):
            with open(path, "w", newline="") as f:
                f.write(text)
            os.chmod(path, 0o600)

        server = IrcServer("irc1.test").start()
        self.cleanups.append(server.cleanup)
        bridge = self.bridge(bridge_ini(server.port, "boardone", 50, "Board One"))
        bridge.wait_log("Joined #gabline")
        alice = IrcClient(server.port, "alice")
        self.cleanups.append(alice.close)
        bob = self.caller(3, "Bob Smith", "Bob")

        # Planted once the bridge runs (its start-up cleanup would take them).
        self.plant(secret, "PU000001.50")
        self.plant(shaped, "PU000002.50")
        bridge.wait_log("PU000001.50 is a symbolic link: removed unread")
        bridge.wait_log("PU000002.50 is a symbolic link: removed unread")
        # The bridge reads on: a real line after the links reaches the channel.
        say(bob, "after the links")
        alice.wait_message("<Bob@Board One> after the links")

        self.assertNotIn("TOP-SECRET", bridge.log())
        self.assertNotIn("TOP-SECRET", bridge.output())
        self.assertFalse(any("TOP-SECRET" in text for _, text in alice.messages()))
        self.assertNotIn("TOP-SECRET", bob.raw_text())
        for name in ("PU000001.50", "PU000002.50"):
            self.assertFalse(os.path.lexists(os.path.join(self.dir.path, name)))
        with open(secret, newline="") as f:
            self.assertEqual(f.read(), PRIVATE_LINE + "\r\nsecond line\r\n")
        self.assertEqual(bridge.proc.poll(), None)


class RefusedSettingsTest(BridgeCase):
    def run_bridge(self, ini, mode=0o600):
        path = self.dir.write("BRIDGE.INI", ini)
        os.chmod(path, mode)
        return self.run_bridge_args(["BRIDGE"])

    def run_bridge_args(self, args):
        return subprocess.run([BIN, *args], cwd=self.dir.path, capture_output=True,
                              text=True, timeout=HANG_LIMIT, stdin=subprocess.DEVNULL)

    def test_refusals(self):
        good = bridge_ini(6667, "boardone", 50, "Board One", password=PASSWORD)
        cases = [
            ("readable by others", good, 0o644, "may be read by others"),
            ("readable by the group", good, 0o640, "may be read by others"),
            ("node 0", bridge_ini(6667, "boardone", 0, "B"), 0o600,
             "BRIDGE.INI line 7: Node=0 is not a whole number from 1 to 100"),
            ("node 101", bridge_ini(6667, "boardone", 101, "B"), 0o600,
             "BRIDGE.INI line 7: Node=101 is not a whole number from 1 to 100"),
            ("node +5", bridge_ini(6667, "boardone", "+5", "B"), 0o600,
             "BRIDGE.INI line 7: Node=+5 is not a whole number from 1 to 100"),
            ("no channel", "[bridge]\nServer=127.0.0.1\nNick=x\nNode=5\n", 0o600,
             "BRIDGE.INI: [bridge] has no Channel"),
            ("bad tls", bridge_ini(6667, "b", 5, "B", extra={"Tls": "maybe"}), 0o600,
             "BRIDGE.INI line 4: Tls=maybe is not on or off"),
            ("unknown key", bridge_ini(6667, "b", 5, "B", extra={"Colour": "blue"}), 0o600,
             "BRIDGE.INI line 12: unknown key Colour in [bridge]"),
            # The password is never quoted, not even when it is what is wrong.
            ("bad password", bridge_ini(6667, "b", 5, "B", password=PASSWORD + "\x07"), 0o600,
             "BRIDGE.INI line 12: Password is not text of at most 400 characters without "
             "control characters (the value is not shown)"),
        ]
        # A settings file elsewhere than in the door directory is refused.
        r = self.run_bridge_args(["BRIDGE", "../BRIDGE.INI"])
        self.assertEqual(r.returncode, 1)
        self.assertIn("usage: gabline BRIDGE", r.stderr)
        for what, ini, mode, message in cases:
            with self.subTest(what):
                r = self.run_bridge(ini, mode)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertIn(message, self.dir.read("GABLINE.LOG"))
                self.assertNotIn(PASSWORD, r.stderr + self.dir.read("GABLINE.LOG"))
                self.assertFalse(self.dir.exists("NOD.50"))

    def test_a_long_comment_line_sets_nothing(self):
        # The tail of a comment too long for a line buffer once became a
        # setting and started the bridge on node 5.
        ini = bridge_ini(free_port(), "boardone", 50, "Board One")
        ini += "; " + "x" * 197 + "Node=5\r\n" + "; " + "x" * 1100 + "Node=5\r\n"
        b = self.bridge(ini)
        b.wait_log("Bridge started on node 50")
        self.assertIn("Node 50: BRIDGE.INI line 13 is longer than 1024 characters; ignored",
                      b.log())
        self.assertTrue(self.dir.exists("NOD.50"))
        self.assertFalse(self.dir.exists("NOD.5"))
        self.assertEqual(b.stop(), 0)

    def test_node_held_by_a_caller_is_refused(self):
        bob = self.caller(7, "Bob Smith", "Bob")
        r = self.run_bridge(bridge_ini(6667, "boardone", 7, "Board One"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("node 7 is in use", r.stderr)
        # The caller's files are left alone.
        self.assertTrue(self.dir.exists("NOD.7"))


if __name__ == "__main__":
    unittest.main()
