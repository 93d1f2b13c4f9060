"""Callers on a socket the BBS passed to the door (DOOR32.SYS comm type 2):
chatting with a standard-I/O caller, telnet mode against a real telnet
client, 0xFF both ways, and the caller closing the connection."""

import os
import socket
import subprocess
import time
import unittest

from harness import (BIN, Caller, DoorDir, HANG_LIMIT, SocketCaller,
                     door32_sys, fd_caller, socket_pair)

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE, NAWS = 1, 3, 24, 31
PROMPT = "Command [?]:"


def config_bytes(drop_path, bbs_name):
    """A configuration file written as bytes, so a CP437 BBS name stays
    one byte a character."""
    return (drop_path.encode() + b"\r\n" + bbs_name + b"\r\nSam\r\nSysop\r\n")


class SocketCallerTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.callers = []
        self.procs = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
        self.dir.cleanup()

    def socket_caller(self, node, bbs_id="Mystic 1.12 A48", extra=(),
                      bbs_name=b"Test BBS", alias="Bob"):
        ours, theirs = socket_pair()
        drop = door32_sys(2, theirs.fileno(), bbs_id=bbs_id, node=node,
                          alias=alias)
        drop_path = self.dir.write(f"node{node}/DOOR32.SYS", drop)
        cfg = self.dir.write(f"node{node}/gab.cfg",
                             config_bytes(drop_path, bbs_name))
        c = SocketCaller(self.dir.path, [cfg, *extra], ours, theirs)
        self.callers.append(c)
        return c

    def stdio_caller(self, node, name):
        c = fd_caller(self.dir, self.dir.node(node, name=name))
        self.callers.append(c)
        return c

    def test_socket_caller_chats_with_standard_io_caller(self):
        sock = self.socket_caller(3)
        sock.join("Zork")
        pty = self.stdio_caller(4, "Sue Jones")
        pty.join("Sue")
        self.assertIn("Node: 3 - Zork", pty.raw_text())

        sock.command("E")
        sock.wait_for(">")
        sock.line("over the socket")
        sock.line("")
        pty.wait_for("[ Node   3] Zork : ", screen=False)
        pty.wait_for("over the socket", screen=False)

        pty.command("E")
        pty.wait_for(">")
        pty.line("back on the pty")
        pty.line("")
        sock.wait_for("[ Node   4] Sue : ", screen=False)
        sock.wait_for("back on the pty", screen=False)

        sock.command("Q")
        self.assertEqual(sock.exit_status(), 0)
        self.assertFalse(self.dir.exists("NOD.3"))
        pty.command("Q")
        self.assertEqual(pty.exit_status(), 0)

    def test_real_telnet_client_negotiation_is_no_input(self):
        # The BBS accepted the call and negotiated; the client's answers
        # (DO ECHO, DO SGA, WILL TTYPE, its terminal type, WILL NAWS and the
        # window size) reach the door on the socket it inherits.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        client = Caller(self.dir.path, ["-8", "-E", "127.0.0.1", str(port)],
                        program="telnet", cooked=False)
        self.callers.append(client)
        conn, _ = listener.accept()
        listener.close()
        conn.sendall(bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, TTYPE,
                            IAC, SB, TTYPE, 1, IAC, SE, IAC, DO, NAWS]))
        drop = door32_sys(2, conn.fileno(), bbs_id="Mystic 1.12 A48", node=6)
        cfg = self.dir.node(6, dropfile_name="DOOR32.SYS", dropfile=drop)
        door = subprocess.Popen([BIN, cfg], cwd=self.dir.path,
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL,
                                pass_fds=(conn.fileno(),))
        self.procs.append(door)
        conn.close()

        client.join("Zork")
        # The alias arrived as typed: no option bytes, no "XTERM", no "P".
        self.assertIn("^-^ Zork @From@", self.dir.read("NOD.6"))
        self.assertEqual(client.raw_text().count(PROMPT), 1)
        # An "é" typed in the client (UTF-8, eight bits through telnet) is
        # one key: the prompt answers "any other key" exactly once.
        client.send("\u00e9".encode("utf-8"))
        client.wait_for(PROMPT + " " + PROMPT)
        client.settle()
        self.assertEqual(client.raw_text().count(PROMPT), 2)

        pty = self.stdio_caller(7, "Sue Jones")
        pty.join("Sue")
        client.command("E")
        client.wait_for(">")
        client.line("typed in telnet")
        client.line("")
        pty.wait_for("[ Node   6] Zork : ", screen=False)
        pty.wait_for("typed in telnet", screen=False)
        self.assertNotIn("XTERM", pty.raw_text())

        client.command("Q")
        self.assertEqual(door.wait(timeout=HANG_LIMIT), 0)

    def test_0xff_both_ways_follows_the_telnet_mode(self):
        # A BBS name with CP437 0xFF in it; the caller sends IAC WILL ECHO
        # at the prompt. Telnet mode (the default for this BBS id) takes it
        # as negotiation, no key, and doubles the door's 0xFF; /RAW passes
        # bytes untouched, so the three bytes are three keys (0xFF is no
        # UTF-8: this is a CP437 caller, and 255 and 251 are characters).
        cases = [
            ("telnet default", (), 0, b"Test\xff\xffBBS"),
            ("raw switch", ("/RAW",), 3, b"Test\xffBBS"),
        ]
        for label, extra, keys, wire_name in cases:
            with self.subTest(label):
                c = self.socket_caller(8, extra=extra,
                                       bbs_name=b"Test\xffBBS")
                c.join("Bob")
                c.send(bytes([IAC, WILL, ECHO]))
                c.wait_for(" ".join([PROMPT] * (keys + 1)))
                c.settle()
                self.assertEqual(c.raw_text().count(PROMPT), keys + 1)
                c.command("Q")
                self.assertEqual(c.exit_status(), 0)
                wire = bytes(c.wire)
                # The name sits between its colour codes on the wire.
                self.assertIn(b"m" + wire_name + b"\x1b", wire)
                self.callers.remove(c)
                c.kill()

    def test_closing_the_socket_ends_the_door(self):
        # At the first Enter prompt and at the command prompt: exit 0 and
        # DOOR32.SYS as the BBS wrote it (it is never written back).
        for where in ("enter prompt", "command prompt"):
            with self.subTest(where):
                c = self.socket_caller(9)
                drop_before = self.dir.read("node9/DOOR32.SYS", binary=True)
                if where == "enter prompt":
                    c.wait_for("Press")
                else:
                    c.join("Bob")
                    self.assertTrue(self.dir.exists("NOD.9"))
                c.hangup()
                self.assertEqual(c.exit_status(), 0)
                self.assertEqual(
                    self.dir.read("node9/DOOR32.SYS", binary=True), drop_before)
                if where == "command prompt":
                    # A lost carrier leaves the presence file to the next
                    # session on the node.
                    self.assertTrue(self.dir.exists("NOD.9"))
                self.callers.remove(c)
                c.kill()


if __name__ == "__main__":
    unittest.main()
