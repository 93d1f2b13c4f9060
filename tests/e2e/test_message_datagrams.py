"""Copies of the door hand each other whole messages in datagrams, and
everything else still gets message files: 20 nodes of ours beside a node
played by a program that knows only the file formats, a caller who sits in
the editor while 50 (and 130) lines go by, a stand-in for an older copy that
binds only the wake socket, the bridge, and a sender killed in the middle
of its fan-out.

Which way a message went is seen from the door directory: a directory watch
of the test's own counts every message file created (a datagram leaves no
file).
"""

import ctypes
import ctypes.util
import fcntl
import os
import random
import re
import socket
import struct
import time
import unittest

from harness import DoorTestCase, HANG_LIMIT, fd_caller, real_clock_only
from irc_support import NGIRCD, BridgeProcess, IrcClient, IrcServer, bridge_ini
from test_foreign_writer import FOREIGN_NODE, MODES, ForeignWriter

PROMPT = "Command"
TOKEN = re.compile(r"tok(\d\d\d)x")
IN_MOVED_TO = 0x80
IN_CREATE = 0x100


class Creations:
    """Every name created in (or moved into) a directory, in order."""

    def __init__(self, path):
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, path.encode(),
                                                 IN_CREATE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.names = []

    def drain(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            off = 0
            while off < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, off)
                self.names.append(data[off + 16:off + 16 + length].rstrip(b"\0").decode())
                off += 16 + length

    def message_files(self, node):
        """The message files made for `node` so far."""
        self.drain()
        return [n for n in self.names if re.fullmatch(rf"PU.*\.{node}", n, re.IGNORECASE)]

    def close(self):
        os.close(self.fd)


class FileReader:
    """A node played by a program that reads its message files from the
    formats alone: in the order written (stamp, then name), each removed."""

    def __init__(self, door_dir, node):
        self.dir = door_dir
        self.node = node
        self.tokens = []

    def take(self):
        pattern = re.compile(rf"PU.*\.{self.node}", re.IGNORECASE)
        found = []
        for name in os.listdir(self.dir):
            if pattern.fullmatch(name):
                path = os.path.join(self.dir, name)
                try:
                    found.append((os.stat(path).st_mtime_ns, name, path))
                except FileNotFoundError:
                    pass
        for _, _, path in sorted(found):
            with open(path, "rb") as f:
                data = f.read().decode("cp437")
            if not data:
                continue  # still being written: the next look takes it
            self.tokens += [int(t) for t in TOKEN.findall(data)]
            os.unlink(path)


class OlderCopy:
    """A stand-in for a copy of an older build on node `node`: it holds the
    node's lock, is present, binds only its wake socket and takes its
    messages from files."""

    def __init__(self, door_dir, node):
        self.dir = door_dir
        self.node = node
        self.lock = open(os.path.join(door_dir, f"NODE{node}.LCK"), "a+")
        fcntl.lockf(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        self.wake = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        old = os.umask(0o077)
        self.wake.bind(os.path.join(door_dir, f"WAKE{node}.SCK"))
        os.umask(old)
        self.wake.setblocking(False)
        with open(os.path.join(door_dir, f"NOD.{node}"), "w", newline="") as f:
            f.write(f"|Node:| {node} ^-^ Old @From@ Town\r\n")
        self.woken = []
        self.reader = FileReader(door_dir, node)

    def take(self):
        while True:
            try:
                self.woken.append(self.wake.recv(256).decode())
            except BlockingIOError:
                break
        self.reader.take()

    def close(self):
        self.wake.close()
        self.lock.close()


@real_clock_only
class MessageDatagramTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.creations = Creations(self.dir.path)
        self.addCleanup(self.creations.close)
        self.readers = []

    def start(self, nodes):
        """Callers on `nodes`, all at the command prompt."""
        callers = {}
        for node in nodes:
            c = fd_caller(self.dir, self.dir.node(node, name=f"Caller{node} Test"))
            self.callers.append(c)
            callers[node] = c
        for node, c in callers.items():
            self.join(c, f"C{node}")
        return callers

    def join(self, caller, alias):
        """As Caller.join, through a listing of who is here that takes more
        than one screen."""
        caller.wait_for("Press")
        caller.press_enter()
        caller.wait_for("=" * 76)
        caller.wait_for("Press")
        caller.press_enter()
        caller.wait_for("Enter Alias to Use Here")
        mark = len(caller.raw_text())
        caller.line(alias)
        deadline = time.monotonic() + HANG_LIMIT
        pressed = 0
        while True:
            caller.pump(0.05)
            tail = caller.raw_text()[mark:]
            if PROMPT in tail:
                return
            if tail.count("Press") > pressed:
                pressed += 1
                caller.press_enter()
            self.assertLess(time.monotonic(), deadline, caller.text())

    def pump_all(self, callers, seconds=0.0):
        deadline = time.monotonic() + seconds
        while True:
            for c in callers.values():
                c.pump(0)
            for r in self.readers:
                r.take()
            if time.monotonic() >= deadline:
                return
            time.sleep(0.002)

    def wait_count(self, caller, needle, count, callers):
        deadline = time.monotonic() + HANG_LIMIT
        while caller.raw_text().count(needle) < count:
            self.pump_all(callers)
            caller.pump(0.01)
            self.assertLess(time.monotonic(), deadline, caller.text())

    def send_public(self, caller, text, callers):
        """One public line; returns once the sender's prompt is back (after
        its fan-out)."""
        marks = caller.raw_text().count(">")
        caller.command("E")
        self.wait_count(caller, ">", marks + 1, callers)
        caller.line(text)
        self.wait_count(caller, ">", marks + 2, callers)
        prompts = caller.raw_text().count(PROMPT)
        caller.line("")
        self.wait_count(caller, PROMPT, prompts + 1, callers)

    def seen(self, caller, since=0):
        return [int(t) for t in TOKEN.findall(caller.raw_text()[since:])]

    def wait_seen(self, caller, expected, callers, exclude=()):
        """Reads until the caller showed as many tokens (not its own) as
        expected; returns what it showed."""
        deadline = time.monotonic() + HANG_LIMIT
        while True:
            self.pump_all(callers, 0.02)
            seen = [i for i in self.seen(caller) if i not in exclude]
            if len(seen) >= len(expected) or time.monotonic() > deadline:
                return seen

    def test_ours_by_datagram_the_foreign_node_by_file_every_line_once_in_order(self):
        ours = [n for n in range(1, 22) if n != FOREIGN_NODE]
        callers = self.start(ours)
        foreign = ForeignWriter(self.dir.path)
        reader = FileReader(self.dir.path, FOREIGN_NODE)
        with open(os.path.join(self.dir.path, f"NOD.{FOREIGN_NODE}"), "w", newline="") as f:
            f.write(f"|Node:| {FOREIGN_NODE} ^-^ Zed @From@ Elsewhere\r\n")
        self.readers.append(reader)
        self.creations.drain()
        before = {n: len(self.creations.message_files(n)) for n in ours}

        rng = random.Random(int(os.environ.get("GABLINE_DATAGRAM_SEED", "29")))
        writers = []
        for i in range(40):
            writers.append("foreign" if i % 4 == 3 else rng.choice(ours))
        for i, writer in enumerate(writers):
            text = f"line tok{i:03d}x from {writer}"
            if writer == "foreign":
                foreign.send(text, MODES[(i // 4) % len(MODES)])
            else:
                self.send_public(callers[writer], text, callers)
            self.pump_all(callers, rng.choice([0.0, 0.01, 0.05]))

        foreign_lines = writers.count("foreign")
        for node, c in callers.items():
            own = {i for i, w in enumerate(writers) if w == node}
            expected = [i for i in range(len(writers)) if i not in own]
            seen = self.wait_seen(c, expected, callers, exclude=own)
            self.assertEqual(seen, expected, f"node {node} (writers {writers})")
        deadline = time.monotonic() + HANG_LIMIT
        while len(reader.tokens) < len(writers) - foreign_lines and time.monotonic() < deadline:
            self.pump_all(callers, 0.05)
        self.assertEqual(reader.tokens, [i for i, w in enumerate(writers) if w != "foreign"])
        # Ours got no file but the foreign writer's (one per foreign line);
        # the foreign node got one per line of ours.
        for node in ours:
            made = len(self.creations.message_files(node)) - before[node]
            self.assertEqual(made, foreign_lines, f"node {node}: message files made for it")
        self.assertEqual(len(self.creations.message_files(FOREIGN_NODE)),
                         len(writers) - foreign_lines)

    def test_a_caller_in_the_editor_sees_every_line_once_in_order_when_back(self):
        # Node 1 sits in the editor for 50 lines (past the socket's queue of
        # 10), node 2 for 130 (past what a node keeps: the rest come by file).
        callers = self.start([1, 2, 3, 4, 5])
        senders = [3, 4, 5]
        for node in (1, 2):
            callers[node].command("P")
            callers[node].wait_for("Send Message To")
        sent = []
        for i in range(130):
            self.send_public(callers[senders[i % 3]], f"typed tok{i:03d}x", callers)
            sent.append(i)
            if i == 49:
                # Back at the prompt: an empty node number sends nothing.
                callers[1].line("")
                seen = self.wait_seen(callers[1], sent, callers)
                self.assertEqual(seen, sent)
        callers[2].line("")
        self.assertEqual(self.wait_seen(callers[1], sent, callers), sent)
        self.assertEqual(self.wait_seen(callers[2], sent, callers), sent)
        # Within its bound node 1 kept every line it was handed; past the
        # bound node 2's senders wrote files.
        self.assertEqual(self.creations.message_files(1), [])
        self.assertGreater(len(self.creations.message_files(2)), 0)
        self.pump_all(callers, 0.5)
        for node in (1, 2):
            self.assertEqual(self.seen(callers[node]), sent, f"node {node}, shown twice?")

    def test_a_copy_that_binds_only_the_wake_socket_gets_every_message_as_a_file(self):
        callers = self.start([1, 2])
        old = OlderCopy(self.dir.path, 7)
        self.addCleanup(old.close)
        self.readers.append(old)
        for i in range(6):
            self.send_public(callers[1 + i % 2], f"for the old one tok{i:03d}x", callers)
        deadline = time.monotonic() + HANG_LIMIT
        while len(old.reader.tokens) < 6 and time.monotonic() < deadline:
            self.pump_all(callers, 0.05)
        self.assertEqual(old.reader.tokens, list(range(6)))
        self.assertEqual(len(self.creations.message_files(7)), 6)
        # Each file came with its wake hint, as before.
        self.assertEqual(len(old.woken), 6)
        self.assertTrue(all(re.fullmatch(r"PU\w+\.7", n) for n in old.woken), old.woken)
        self.assertFalse(os.path.exists(os.path.join(self.dir.path, "MSG7.SCK")))
        self.assertEqual(self.creations.message_files(1) + self.creations.message_files(2), [])

    def test_a_sender_killed_mid_fan_out_leaves_the_whole_message_or_none(self):
        recipients = list(range(1, 13))
        senders = list(range(13, 21))
        callers = self.start(recipients + senders)
        text = "whole " + "w" * 60
        for s, node in enumerate(senders):
            c = callers[node]
            c.command("E")
            c.wait_for(">")
            marks = c.raw_text().count(">")
            c.line(f"{text} tok{s:03d}x")
            self.wait_count(c, ">", marks + 1, callers)
            c.line("")
            time.sleep(random.uniform(0, 0.002))
            c.kill()
        self.pump_all(callers, 1.0)
        for node in recipients:
            raw = callers[node].raw_text()
            for s in range(len(senders)):
                token = f"tok{s:03d}x"
                shown = raw.count(token)
                self.assertLessEqual(shown, 1, f"node {node}, sender {s}")
                if shown:
                    self.assertIn(f"{text} {token}", raw, f"node {node}: part of a message")


    @unittest.skipIf(NGIRCD is None, "ngircd is not installed: the bridge's IRC tests need it")
    def test_the_bridge_carries_lines_both_ways_by_datagram(self):
        server = IrcServer("irc1.test")
        server.start()
        self.addCleanup(server.cleanup)
        bridge = BridgeProcess(self.dir, bridge_ini(server.port, "boardone", 50, "Board One"))
        self.addCleanup(bridge.stop)
        bridge.wait_log("Joined #gabline")
        alice = IrcClient(server.port, "alice")
        self.addCleanup(alice.close)
        callers = self.start([3, 4])
        self.assertTrue(os.path.exists(os.path.join(self.dir.path, "MSG50.SCK")))
        for i in range(3):
            self.send_public(callers[3], f"to the channel tok{i:03d}x", callers)
            alice.wait_message(f"<C3@Board One> to the channel tok{i:03d}x")
        for i in range(3, 6):
            alice.say(f"from the channel tok{i:03d}x")
        for node in (3, 4):
            own = {0, 1, 2} if node == 3 else set()
            expected = [i for i in range(6) if i not in own]
            self.assertEqual(self.wait_seen(callers[node], expected, callers, exclude=own),
                             expected, f"node {node}")
        for node in (3, 4, 50):
            self.assertEqual(self.creations.message_files(node), [], f"files made for {node}")


if __name__ == "__main__":
    unittest.main()
