"""Thirty callers on thirty nodes of one door directory, each sending 100
public lines as fast as the editor takes them, with private messages,
actions and one lockout in between. Judged from every node's raw output:
each recipient shows each line meant for it exactly once, whole and in its
sender's order; the locked-out sender reaches nobody who locked it out; and
after everybody quit only the node lock files are left.

The callers are driven together by one loop: each has a script of steps
(send these bytes, wait until the output since the last send holds this
marker), advanced whenever its output allows.
"""

import os
import re
import select
import time
import unittest

from harness import DoorDir, fd_caller, HANG_LIMIT

CALLERS = int(os.environ.get("GABLINE_STRESS_CALLERS", "30"))
PUBLIC = int(os.environ.get("GABLINE_STRESS_MESSAGES", "100"))
LINES_PER_COMPOSE = 10
# Node 2 locks node 1 out before anybody talks.
LOCKER, LOCKED = 2, 1
# The whole run may take this long on a slow two-core machine.
RUN_LIMIT = float(os.environ.get("GABLINE_STRESS_LIMIT", "600"))

FILLER = "abcdefghijklmnopqrstuvwxyz0123"


def public_line(s, k):
    return f"msg {s:02d}-{k:03d} {FILLER} end{s:02d}{k:03d}"


def private_line(s, j, t):
    return f"prv {s:02d}-{j} to {t:02d} {FILLER} end{s:02d}p{j}"


class Script:
    """One caller and the steps it still has to take."""

    def __init__(self, caller, node):
        self.caller = caller
        self.node = node
        self.steps = []
        self.since = 0
        self.done = False

    def send(self, data):
        self.steps.append(("send", data.encode("cp437") if isinstance(data, str) else data))

    def wait(self, marker):
        self.steps.append(("wait", marker.encode("cp437")))

    def barrier(self, name):
        self.steps.append(("barrier", name))

    def join(self, alias):
        self.wait("Press")
        self.send("\r")
        self.wait("=" * 76)
        self.wait("Press")
        self.send("\r")
        self.wait("Enter Alias to Use Here")
        self.send(alias + "\r")
        # The listing of up to 29 others pages after 15: Enter at each
        # pause until the prompt comes.
        self.steps.append(("prompt", None))

    def command(self, key):
        self.wait("Command ")
        self.send(key)

    def compose(self, key, lines, node_entry=None):
        self.command(key)
        if node_entry is not None:
            self.wait("Send Message To")
            self.send(f"{node_entry}\r")
        for line in lines:
            self.wait(">")
            self.send(line + "\r")
        self.wait(">")
        self.send("\r")

    def advance(self, scripts):
        """Takes every step the output allows; True when something moved."""
        moved = False
        raw = self.caller.raw
        while self.steps:
            kind, arg = self.steps[0]
            if kind == "send":
                self.since = len(raw)
                self.caller.send(arg)
            elif kind == "wait":
                at = raw.find(arg, self.since)
                if at < 0:
                    return moved
                self.since = at + len(arg)
            elif kind == "prompt":
                cmd = raw.find(b"Command ", self.since)
                press = raw.find(b"Press", self.since)
                if cmd >= 0 and (press < 0 or cmd < press):
                    self.since = cmd  # the prompt is waited for again
                elif press >= 0:
                    self.since = press + 5
                    self.caller.send(b"\r")
                    continue
                else:
                    return moved
            elif kind == "barrier":
                if any(o.steps and o.steps[0] != ("barrier", arg) and
                       ("barrier", arg) in o.steps for o in scripts):
                    return moved
            self.steps.pop(0)
            moved = True
        self.done = True
        return moved


class StressTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.dir.write("action.dat", "/WAVE\r\n% waves at ~ warmly\r\n")
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        self.dir.cleanup()

    def drive(self, scripts, limit):
        deadline = time.monotonic() + limit
        by_fd = {s.caller.proc.child_fd: s for s in scripts}
        while not all(s.done for s in scripts):
            if time.monotonic() > deadline:
                stuck = [(s.node, s.steps[0]) for s in scripts if not s.done]
                self.fail(f"callers stuck: {stuck[:5]}")
            r, _, _ = select.select(list(by_fd), [], [], 0.05)
            for fd in r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if data:
                    by_fd[fd].caller._take(data)
            for s in scripts:
                s.advance(scripts)

    def pump_all(self, scripts, until, limit):
        deadline = time.monotonic() + limit
        fds = {s.caller.proc.child_fd: s for s in scripts}
        while not until():
            if time.monotonic() > deadline:
                return False
            r, _, _ = select.select(list(fds), [], [], 0.2)
            for fd in r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if data:
                    fds[fd].caller._take(data)
        return True

    def test_thirty_callers_lose_duplicate_and_reorder_nothing(self):
        nodes = list(range(1, CALLERS + 1))
        scripts = []
        for n in nodes:
            cfg = self.dir.node(n, name=f"Caller {n:02d}")
            c = fd_caller(self.dir, cfg)
            self.callers.append(c)
            s = Script(c, n)
            s.join(f"C{n:02d}")
            if n == LOCKER:
                s.command("L")
                s.wait("Lock Out")
                s.send(f"{LOCKED}\r")
            s.barrier("talk")
            scripts.append(s)

        privates = {}   # recipient -> [(sender, j)]
        rounds = PUBLIC // LINES_PER_COMPOSE
        action_rounds = [r for r in range(rounds) if r % 3 == 1][:3]
        actions = len(action_rounds)
        for s in scripts:
            n = s.node
            target = n % CALLERS + 1
            if n == LOCKED and target == LOCKER:
                target = LOCKER + 1
            k = 0
            j = 0
            for r in range(rounds):
                s.compose("E", [public_line(n, k + i) for i in range(LINES_PER_COMPOSE)])
                k += LINES_PER_COMPOSE
                if r % 3 == 2:
                    s.compose("P", [private_line(n, j, target)], node_entry=target)
                    privates.setdefault(target, []).append((n, j))
                    j += 1
                if r in action_rounds:
                    s.command("A")
                    s.wait("Input Action")
                    s.send("/WAVE\r")
                    s.wait("Person Action")
                    s.send("everybody\r")
            s.wait("Command ")

        started = time.monotonic()
        self.drive(scripts, RUN_LIMIT)
        sent_in = time.monotonic() - started

        def expected_public(r):
            return [s for s in nodes if s != r and not (r == LOCKER and s == LOCKED)]

        def complete():
            for sc in scripts:
                raw = bytes(sc.caller.raw)
                r = sc.node
                for s in expected_public(r):
                    if f"end{s:02d}{PUBLIC - 1:03d}".encode() not in raw:
                        return False
                for s, j in privates.get(r, []):
                    if f"end{s:02d}p{j}".encode() not in raw:
                        return False
            return True

        self.assertTrue(self.pump_all(scripts, complete, HANG_LIMIT * 4),
                        "some lines never arrived")

        lost = duplicated = disordered = broken = 0
        report = []
        for sc in scripts:
            r = sc.node
            text = sc.caller.raw_text()
            for s in nodes:
                if s == r:
                    continue
                tokens = [int(m.group(1)) for m in
                          re.finditer(rf"msg {s:02d}-(\d{{3}}) ", text)]
                whole = len(re.findall(
                    rf"msg {s:02d}-\d{{3}} {FILLER} end{s:02d}\d{{3}}", text))
                waves = len(re.findall(rf"C{s:02d} waves at everybody warmly", text))
                if r == LOCKER and s == LOCKED:
                    self.assertEqual(tokens, [], "a locked-out node's lines arrived")
                    self.assertEqual(waves, 0, "a locked-out node's action arrived")
                    continue
                # Actions reach everybody but who locked the sender out.
                self.assertEqual(waves, actions, f"actions of node {s} on node {r}")
                seen = set(tokens)
                lost += PUBLIC - len(seen)
                duplicated += len(tokens) - len(seen)
                disordered += sum(1 for a, b in zip(tokens, tokens[1:]) if b <= a)
                broken += len(tokens) - whole
                if len(tokens) != PUBLIC:
                    report.append(f"node {r} from {s}: {len(tokens)} lines")
            for s, j in privates.get(r, []):
                self.assertEqual(
                    len(re.findall(rf"prv {s:02d}-{j} to {r:02d} {FILLER} end{s:02d}p{j}",
                                   text)), 1, f"private {s}-{j} on node {r}")
            # A private line shows on its recipient only (and in its sender's
            # own typing).
            for m in re.finditer(r"prv (\d\d)-\d to (\d\d)", text):
                self.assertIn(r, (int(m.group(1)), int(m.group(2))))

        print(f"\nstress: {CALLERS} callers, {CALLERS * PUBLIC} public lines "
              f"({CALLERS * PUBLIC * (CALLERS - 1) - PUBLIC} deliveries), "
              f"{sum(len(v) for v in privates.values())} private, "
              f"{CALLERS * actions} actions, sent in {sent_in:.1f}s; lost {lost}, "
              f"duplicated {duplicated}, out of order {disordered}, partial {broken}")
        self.assertEqual((lost, duplicated, disordered, broken), (0, 0, 0, 0), report[:10])

        for sc in scripts:
            sc.caller.send("Q")
        for sc in scripts:
            self.assertEqual(sc.caller.exit_status(), 0)
        left = [n for n in self.dir.listing()
                if re.search(r"\.\d+$", n) or n.startswith("~") or n.endswith(".sock")]
        self.assertEqual(left, [], f"protocol or temporary files left: {left}")
        for n in nodes:
            self.assertTrue(os.path.isfile(os.path.join(self.dir.path, f"node{n}", "DOOR.SYS")))


if __name__ == "__main__":
    unittest.main()
