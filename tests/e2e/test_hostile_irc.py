"""The IRC bridge against a hostile IRC server written for the attack (a
small socket server here, no real IRC server): a PING flood from a server
that never reads and a NAMES flood of ever new names keep the bridge's
resident memory within 16 MB of its start; numerics without parameters
leave it running; a server that goes silent and stops reading is pinged
and dropped, and the lines it may have lost are counted; 100 JOIN/PART
cycles in a few seconds give the room at most four notices (three and one
"more" line) and leave RECENT.DAT's real lines in place."""

import socket
import threading
import time
import unittest

from harness import HANG_LIMIT, DoorTestCase, fd_caller
from irc_support import LOOPBACK, BridgeProcess, bridge_ini, wait_until
from test_bridge import count, say, wait_count

NICK = "boardone"
MEMORY_SLACK_KB = 16 * 1024


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


class HostileIrcServer:
    """Greets every connection the bridge makes and lets it join #gabline,
    then plays `attack(server, conn)` on it. What each connection sent is
    kept (`received`), read once the attack is over."""

    def __init__(self, attack):
        self.attack = attack
        self.sock = socket.socket()
        self.sock.bind((LOOPBACK, 0))
        self.sock.listen(5)
        self.port = self.sock.getsockname()[1]
        self.joins = 0
        self.received = []
        self.closing = threading.Event()
        self.go = threading.Event()  # set by the test when the attack may begin
        self.release = threading.Event()  # set by the test: a silent server reads again
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        got = b""
        try:
            got = self.read_until(conn, b"USER")
            conn.sendall(b":evil.test 001 %s :Welcome\r\n" % NICK.encode())
            got += self.read_until(conn, b"JOIN")
            conn.sendall(b":%s!u@h JOIN #gabline\r\n" % NICK.encode())
            self.joins += 1
            self.go.wait(HANG_LIMIT)
            self.attack(self, conn)
        except OSError:
            pass
        finally:
            # What the bridge sent that the attack never read.
            conn.settimeout(0.5)
            try:
                while True:
                    data = conn.recv(65536)
                    if not data:
                        break
                    got += data
            except OSError:
                pass
            conn.close()
            self.received.append(got)

    @staticmethod
    def read_until(conn, word):
        buf = b""
        while word not in buf:
            data = conn.recv(4096)
            if not data:
                raise OSError("closed")
            buf += data
        return buf

    def close(self):
        self.closing.set()
        self.release.set()
        self.sock.close()


def drain(server, conn):
    """Reads what the bridge sends until it closes or the test ends."""
    conn.settimeout(0.2)
    while not server.closing.is_set():
        try:
            if not conn.recv(65536):
                return
        except socket.timeout:
            continue


def ping_flood(server, conn):
    batch = b"".join(b"PING :%s\r\n" % (b"%06d" % i + b"p" * 400) for i in range(100))
    while not server.closing.is_set():
        conn.sendall(batch)  # and never a read


def names_flood(server, conn):
    n = 0
    while not server.closing.is_set():
        lines = []
        for _ in range(50):
            names = b" ".join(b"u%08d" % (n + i) for i in range(40))
            n += 40
            lines.append(b":evil.test 353 %s = #gabline :%s\r\n" % (NICK.encode(), names))
        conn.sendall(b"".join(lines))


def scripted(lines):
    def attack(server, conn):
        for line in lines:
            conn.sendall(line + b"\r\n")
        drain(server, conn)
    return attack


def silent(server, conn):
    """Takes the join and then neither reads nor says anything again, until
    the test lets it read what was left unread."""
    server.release.wait()


class HostileIrcCase(DoorTestCase):
    def server(self, attack):
        s = HostileIrcServer(attack)
        self.cleanups.append(s.close)
        return s

    def bridge(self, server, **extra):
        b = BridgeProcess(self.dir, bridge_ini(server.port, NICK, 50, "Board One", extra=extra))
        self.cleanups.append(b.stop)
        b.wait_log("Joined #gabline")
        return b

    def caller(self, node, alias):
        c = fd_caller(self.dir, self.dir.node(node, name=f"{alias} Smith"))
        self.callers.append(c)
        c.join(alias)
        return c

    def memory_held(self, bridge, seconds):
        """The bridge's resident memory stays within the slack of its start
        while the attack runs for `seconds`; returns (start, most) in KB."""
        start = most = resident_kb(bridge.proc.pid)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertIsNone(bridge.proc.poll(), bridge.log())
            most = max(most, resident_kb(bridge.proc.pid))
            self.assertLessEqual(most - start, MEMORY_SLACK_KB,
                                 f"the bridge grew from {start} KB to {most} KB")
            for c in self.callers:
                c.pump(0.01)
            time.sleep(0.1)
        return start, most


class FloodTest(HostileIrcCase):
    def test_a_ping_flood_from_a_server_that_never_reads_is_dropped_within_the_bound(self):
        server = self.server(ping_flood)
        bridge = self.bridge(server)
        server.go.set()
        start, most = self.memory_held(bridge, 8)
        print(f"\nPING flood: resident {start} KB at the start, at most {most} KB")
        bridge.wait_log("bytes wait to be sent to the server, past the bound of 8192 (it does "
                        "not read what it is sent)")
        wait_until(lambda: server.joins >= 2, "the link made again after the drop")
        self.assertIsNone(bridge.proc.poll())

    def test_a_names_flood_is_capped(self):
        server = self.server(names_flood)
        bridge = self.bridge(server)
        server.go.set()
        start, most = self.memory_held(bridge, 8)
        print(f"\nNAMES flood: resident {start} KB at the start, at most {most} KB")
        bridge.wait_log("the channel lists more than 1000 names; the others are not kept")
        self.assertEqual(bridge.log().count("more than 1000 names"), 1)


class RepliesTest(HostileIrcCase):
    def test_numerics_without_parameters_leave_the_bridge_running(self):
        bob = self.caller(3, "Bob")
        server = self.server(scripted([
            b":evil.test 471", b":evil.test 403", b":evil.test 474", b":evil.test 353",
            b":evil.test 001", b":evil.test 433", b"PING", b":eve!u@h KICK #gabline",
            b":eve!u@h PRIVMSG", b":eve!u@h PRIVMSG #gabline :still standing",
            # A nick that looks like a caller of the board is marked.
            b":bob!u@h PRIVMSG #gabline :it is me, really"]))
        bridge = self.bridge(server)
        server.go.set()
        wait_count(bob, "still standing")
        wait_count(bob, "[ Net IRC] bob (net) : ")
        self.assertIsNone(bridge.proc.poll())
        self.assertIn("IRC: 471 with 0 of the 2 parameters it needs ignored", bridge.log())

    def test_100_join_part_cycles_give_at_most_four_notices_and_keep_the_record(self):
        self.dir.write("GABLINE.INI", "[gabline]\r\nRecentLines=50\r\nRecentMinutes=60\r\n")
        bob = self.caller(3, "Bob")
        peers = [b"peer%d" % i for i in range(5)]
        lines = []
        for i, p in enumerate(peers):
            lines += [b":%s!u@h JOIN #gabline" % p,
                      b":%s!u@h PRIVMSG #gabline :<Sue@Board %d> real line %d" % (p, i, i)]
        for cycle in range(100):
            p = peers[cycle % 5]
            lines += [b":%s!u@h PART #gabline" % p, b":%s!u@h JOIN #gabline" % p]
        lines.append(b":alice!u@h PRIVMSG #gabline :after the churn")
        server = self.server(scripted(lines))
        bridge = self.bridge(server)
        say(bob, "a real local line")
        started = time.monotonic()
        server.go.set()
        wait_count(bob, "after the churn")
        self.assertLess(time.monotonic() - started, 10)

        def notices():
            return (count(bob, "left the channel.") + count(bob, "is back in the channel.") +
                    count(bob, "more joined or left"))
        self.assertEqual(notices(), 3)
        # A minute after the first notice, one line for the other 197.
        wait_count(bob, "197 more joined or left", timeout=HANG_LIMIT + 60)
        bob.settle(2)
        self.assertEqual(notices(), 4)
        record = self.dir.read("RECENT.DAT")
        for i in range(5):
            self.assertIn(f"real line {i}", record)
        self.assertIn("a real local line", record)
        self.assertIn("after the churn", record)
        for notice in ("left the channel", "back in the channel", "more joined"):
            self.assertNotIn(notice, record)
        self.assertIsNone(bridge.proc.poll())


class SilentServerTest(HostileIrcCase):
    def test_a_server_that_goes_silent_is_pinged_dropped_and_its_lines_counted(self):
        bob = self.caller(3, "Bob")
        server = self.server(silent)
        bridge = self.bridge(server)
        server.go.set()
        for i in range(4):
            say(bob, *[f"unheard line {i}-{k}" for k in range(5)])
        # The socket's buffer takes every line unseen; 30 s after the
        # server last said anything the bridge pings, 30 s later it leaves.
        bridge.wait_log("lost: the server did not answer a ping within 30 s",
                        timeout=HANG_LIMIT + 60)
        bridge.wait_log("20 lines sent since the server last said anything")
        self.assertIn("may be lost", bridge.log())
        server.release.set()
        wait_until(lambda: server.received, "the first connection's bytes")
        first = server.received[0]
        self.assertIn(b"PING :", first)
        self.assertEqual(first.count(b"PRIVMSG #gabline :<Bob@Board One> unheard line"), 20)
        self.assertIsNone(bridge.proc.poll())


if __name__ == "__main__":
    unittest.main()
