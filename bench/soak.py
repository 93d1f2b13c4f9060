#!/usr/bin/env python3
"""The soak: a door directory under a long, mixed load, run once by hand
(not part of `make test` or `make bench`).

Twenty standing callers (nodes 1-20) stay for the whole run; seventy node
slots (21-90) churn: a caller joins, idles a few seconds, perhaps says a
line, and leaves by Q, by a hang-up (its terminal closed), by SIGHUP or by
SIGKILL (now and then in the middle of its own fan-out), and the next
caller takes the slot. The door directory has the template's settings
(demo/GABLINE.INI: recent lines for late joiners on), and a bridge on node
99 (packaging/BRIDGE.INI.example, its pace as shipped) links it to a
local ngircd, where a plain IRC client talks too.

Every line said carries its sender, a sequence number and a checksum. At
the end the script counts, for every standing caller and for the IRC
client, the lines lost (said completely while it was there and never
shown), duplicated, out of order (a sender's lines in another order than
said) and partial (a line shown damaged); all must be 0. It samples the
resident memory and descriptors of the standing nodes and the bridge, and
the files of the door directory, every 10 seconds.

    GABLINE_BIN=build/gabline bench/soak.py [--seconds 180] [--standing 20] [--churning 70]

Needs ngircd (scripts/install-deps.sh test installs it). Exits 1 when any
count is not 0.
"""

import argparse
import hashlib
import os
import pty
import random
import re
import select
import shutil
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

from harness import BIN, DoorDir  # noqa: E402
from irc_support import NGIRCD, LOOPBACK, BridgeProcess, IrcClient, IrcServer  # noqa: E402

BRIDGE_NODE = 99
BOARD = "Soak Board"
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
SAID = re.compile(r"soak (\S+) (\d{6}) (\S+) end")


def payload(sender, seq):
    return hashlib.md5(f"{sender} {seq}".encode()).hexdigest()[:16]


def line_of(sender, seq):
    return f"soak {sender} {seq:06d} {payload(sender, seq)} end"


class Ledger:
    """What was said and what each listener was shown."""

    def __init__(self):
        self.complete = {}    # (sender, seq) -> (start, end) of the fan-out
        self.maybe = set()    # said by a caller killed during its fan-out
        self.shown = {}       # listener -> list of (sender, seq)
        self.partial = {}     # listener -> damaged lines shown

    def show(self, listener, text):
        for raw in text.split("\n"):
            if not raw.startswith("soak "):
                continue  # not a line said (a header, the sender's own echo after ">")
            m = SAID.search(raw)
            if not m or m.group(3) != payload(m.group(1), int(m.group(2))):
                self.partial.setdefault(listener, []).append(raw)
                continue
            self.shown.setdefault(listener, []).append((m.group(1), int(m.group(2))))

    def counts(self, listener, present_from, own=None):
        """Lost, duplicated, out of order and partial lines for `listener`,
        there from `present_from` (monotonic) to the end."""
        shown = self.shown.get(listener, [])
        seen = {}
        dup = order = 0
        last = {}
        for sender, seq in shown:
            seen[(sender, seq)] = seen.get((sender, seq), 0) + 1
            if seen[(sender, seq)] > 1:
                dup += 1
            elif sender in last and seq < last[sender]:
                order += 1
            last[sender] = max(seq, last.get(sender, -1))
        lost = [k for k, (start, _) in self.complete.items()
                if k[0] != own and start >= present_from and k not in seen]
        return len(lost), dup, order, len(self.partial.get(listener, []))


class Caller:
    """One caller: the door on a pseudo terminal, driven by what it shows
    (raw bytes, the door's escape sequences taken out; no emulator, so a
    hundred of them cost little)."""

    def __init__(self, door_dir, node, alias, ledger, listen):
        self.node, self.alias, self.ledger, self.listen = node, alias, ledger, listen
        cfg = door_dir.node(node, name=f"{alias} Soak")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # Nothing of the other callers' terminals: a master held open
            # by another door would keep a hang-up from happening.
            os.closerange(3, 4096)
            os.chdir(door_dir.path)
            os.environ.setdefault("TERM", "xterm")
            os.execv(BIN, [BIN, cfg, "/FD"])
        os.set_inheritable(self.fd, False)
        os.set_blocking(self.fd, False)
        self.text = ""
        self.pending = b""
        self.mark = 0         # where the current step looks from
        self.step = "brief"
        self.started = time.monotonic()
        self.joined = None
        self.sending = None   # (seq, stage) of the line being said
        self.seq = 0
        self.status = None

    def read(self):
        try:
            data = os.read(self.fd, 65536)
        except (BlockingIOError, InterruptedError):
            return True
        except OSError:
            return False
        if not data:
            return False
        if data.count(b"\x1b[6n"):
            self.send(b"\x1b[24;1R" * data.count(b"\x1b[6n"))
        data = self.pending + data
        cut = data.rfind(b"\x1b")
        self.pending = b""
        if cut >= 0 and not ANSI.match(data, cut) and len(data) - cut < 16:
            data, self.pending = data[:cut], data[cut:]
        fresh = ANSI.sub(b"", data).replace(b"\r", b"").decode("cp437")
        old_end = self.text.rfind("\n") + 1
        self.text += fresh
        if self.listen:
            new_end = self.text.rfind("\n") + 1
            if new_end > old_end:
                self.ledger.show(self.alias, self.text[old_end:new_end])
        return True

    def send(self, data):
        try:
            os.write(self.fd, data)
        except OSError:
            pass

    def seen(self, needle):
        at = self.text.find(needle, self.mark)
        if at < 0:
            return False
        self.mark = at + len(needle)
        return True

    def drive(self):
        """Moves the visit on by what the screen shows."""
        s = self.step
        if s == "brief" and self.seen("Press"):
            self.send(b"\r")
            self.step = "banner"
        elif s == "banner" and self.seen("=" * 76):
            self.step = "banner-end"
        elif s == "banner-end" and self.seen("Press"):
            self.send(b"\r")
            self.step = "alias"
        elif s == "alias" and self.seen("Enter Alias to Use Here"):
            self.send(self.alias.encode() + b"\r")
            self.step = "listing"
        elif s == "listing" and self.seen("Other People In Gabline"):
            self.step = "listing-end"
        elif s == "listing-end" and self.seen("Press"):
            self.send(b"\r")
            self.step = "joining"
        elif s == "joining":
            # The listing is paged: one Enter per page before the prompt.
            press = self.text.find("Press", self.mark)
            prompt = self.text.find("Command", self.mark)
            if press >= 0 and (prompt < 0 or press < prompt):
                self.mark = press + 5
                self.send(b"\r")
            elif prompt >= 0:
                self.mark = prompt + 7
                self.step = "idle"
                self.joined = time.monotonic()
        elif s == "say" and self.seen(">"):
            self.send(line_of(self.alias, self.seq).encode() + b"\r")
            self.step = "say-end"
        elif s == "say-end" and self.seen(">"):
            self.send(b"\r")
            self.step = "said"
            self.sent_at = time.monotonic()
        elif s == "said" and self.seen("Command"):
            self.ledger.complete[(self.alias, self.seq)] = (self.sent_at, time.monotonic())
            self.seq += 1
            self.step = "idle"

    def say(self):
        self.mark = len(self.text)
        self.send(b"E")
        self.step = "say"

    def end(self, how):
        if how == "Q":
            self.send(b"Q")
        elif how == "hangup":
            os.close(self.fd)
            self.fd = -1
        elif how == "SIGHUP":
            os.kill(self.pid, signal.SIGHUP)
        else:
            if self.step in ("said", "say-end"):
                self.ledger.maybe.add((self.alias, self.seq))
            os.kill(self.pid, signal.SIGKILL)

    def reap(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
        return self.status

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def bridge_settings(port):
    """The shipped example with this machine's server, channel and node; the
    pace as shipped."""
    with open(os.path.join(SOURCE, "packaging", "BRIDGE.INI.example")) as f:
        text = f.read()
    keys = {"Server": LOOPBACK, "Port": port, "Tls": "off", "Channel": "#soak",
            "Nick": "soakboard", "Node": BRIDGE_NODE, "BbsName": BOARD}
    for key, value in keys.items():
        text = re.sub(rf"(?m)^;?{key}\s*=.*$", f"{key} = {value}", text)
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=int, default=180)
    ap.add_argument("--standing", type=int, default=20)
    ap.add_argument("--churning", type=int, default=70)
    ap.add_argument("--seed", type=int, default=27)
    ap.add_argument("--grace", type=int, default=300,
                    help="seconds after the run for what is still queued to arrive")
    args = ap.parse_args()
    if NGIRCD is None:
        print("the soak needs ngircd")
        return 2
    rnd = random.Random(args.seed)
    ledger = Ledger()
    server = IrcServer("irc.soak").start()
    door = DoorDir(with_demo_settings=True)
    bridge = BridgeProcess(door, bridge_settings(server.port))
    bridge.wait_log("Joined #soak", timeout=60)
    client = IrcClient(server.port, "soakirc", channel="#soak")
    client_seen = 0
    client_seq = 0
    callers = {}
    ended = {"Q": 0, "hangup": 0, "SIGHUP": 0, "SIGKILL": 0, "SIGKILL in a fan-out": 0}
    exits = {}
    samples = []
    sessions = 0

    def start(node, alias, listen):
        nonlocal sessions
        sessions += 1
        c = Caller(door, node, alias, ledger, listen)
        callers[node] = c
        return c

    standing = [start(n, f"s{n:02d}", True) for n in range(1, args.standing + 1)]
    deadline = time.monotonic() + 120
    while not all(c.step == "idle" for c in standing):
        for c in standing:
            r, _, _ = select.select([c.fd], [], [], 0)
            if r:
                c.read()
            c.drive()
        if time.monotonic() > deadline:
            print("the standing callers did not all join")
            for c in standing:
                if c.step != "idle":
                    print(f"node {c.node} {c.step}: {c.text[-300:]!r}")
            for c in standing:
                os.kill(c.pid, signal.SIGKILL)
                os.waitpid(c.pid, 0)
            bridge.stop()
            client.close()
            server.cleanup()
            door.cleanup()
            return 2
        time.sleep(0.01)
    begin = time.monotonic()
    stop_at = begin + args.seconds
    next_say = {c.node: begin + rnd.uniform(5, 60) for c in standing}
    churn_plan = {}  # node -> (leave at, how, say)
    next_start = {n: begin + rnd.uniform(0, 5)
                  for n in range(args.standing + 1, args.standing + args.churning + 1)}
    next_irc = begin + 2
    next_sample = begin
    slot_sessions = {}
    arrived_all = None

    def sample(now):
        live = [c for c in standing if c.status is None]
        samples.append((now - begin,
                        max(resident_kb(c.pid) for c in live),
                        max(descriptors(c.pid) for c in live),
                        resident_kb(bridge.proc.pid), descriptors(bridge.proc.pid),
                        len(os.listdir(door.path)),
                        sum(1 for c in callers.values() if c.status is None)))

    while True:
        now = time.monotonic()
        churning = now < stop_at
        fds = {c.fd: c for c in callers.values() if c.fd >= 0 and c.status is None}
        r, _, _ = select.select(list(fds), [], [], 0.02)
        for fd in r:
            fds[fd].read()
        for node, c in list(callers.items()):
            if c.status is None and c.fd >= 0:
                c.drive()
            if c.reap() is not None and node > args.standing:
                exits[c.status] = exits.get(c.status, 0) + 1
                c.close()
                del callers[node]
                if churning:
                    next_start[node] = now + rnd.uniform(0.1, 1.0)
        client.pump()
        msgs = client.lines
        while client_seen < len(msgs):
            line = msgs[client_seen]
            client_seen += 1
            if " PRIVMSG #soak :" in line:
                ledger.show("irc", line.split(" PRIVMSG #soak :", 1)[1].split("> ", 1)[-1])
        if churning:
            for c in standing:
                if c.step == "idle" and now >= next_say[c.node]:
                    c.say()
                    next_say[c.node] = now + rnd.uniform(30, 60)
            for node, at in list(next_start.items()):
                if now >= at and node not in callers:
                    del next_start[node]
                    slot_sessions[node] = slot_sessions.get(node, 0) + 1
                    c = start(node, f"c{node:02d}x{slot_sessions[node]:04d}", False)
                    churn_plan[node] = (None, rnd.choice(["Q", "hangup", "SIGHUP", "SIGKILL"]),
                                        rnd.random() < 0.1)
            for node, c in list(callers.items()):
                if node <= args.standing or node not in churn_plan:
                    continue
                leave, how, say = churn_plan[node]
                if c.step == "idle" and leave is None:
                    if say:
                        c.say()
                        churn_plan[node] = (None, how, False)
                        if how == "SIGKILL" and rnd.random() < 0.3:
                            churn_plan[node] = (-1, how, False)  # killed in its fan-out
                    else:
                        churn_plan[node] = (now + rnd.uniform(1, 8), how, False)
                elif leave == -1 and c.step == "said":
                    c.end("SIGKILL")
                    ended["SIGKILL in a fan-out"] += 1
                    churn_plan[node] = (float("inf"), how, False)
                elif leave is not None and leave >= 0 and now >= leave and c.step == "idle":
                    c.end(how)
                    ended[how] += 1
                    churn_plan[node] = (float("inf"), how, False)
            if now >= next_irc:
                client.say(line_of("irc", client_seq))
                ledger.complete[("irc", client_seq)] = (now, now)
                client_seq += 1
                next_irc = now + rnd.uniform(1, 4)
        if now >= next_sample:
            sample(now)
            next_sample = now + 10
        if not churning:
            # The churning slots are let go; the standing callers finish
            # what they say, and the lines still queued for the channel
            # reach it.
            for node, c in list(callers.items()):
                if node > args.standing and c.step == "idle" and churn_plan.get(node, (0,))[0] != float("inf"):
                    c.end("Q")
                    ended["Q"] += 1
                    churn_plan[node] = (float("inf"), "Q", False)
            busy = any(c.step != "idle" for c in standing)
            churners = any(n > args.standing for n in callers)
            local = {k for k in ledger.complete if k[0] != "irc"}
            irc_shown = set(ledger.shown.get("irc", []))
            if not busy and not churners:
                if local <= irc_shown:
                    arrived_all = now
                    break
                if now > stop_at + args.grace - 60:
                    break
        if now > stop_at + args.grace:
            for node, c in callers.items():
                print(f"still there: node {node} {c.step} {churn_plan.get(node)}: {c.text[-200:]!r}")
            break
    settle = time.monotonic() + 5
    while time.monotonic() < settle:
        r, _, _ = select.select([c.fd for c in standing], [], [], 0.05)
        for fd in r:
            next(c for c in standing if c.fd == fd).read()
    sample(time.monotonic())
    for c in standing:
        c.end("Q")
    for c in standing:
        for _ in range(200):
            if c.reap() is not None:
                break
            r, _, _ = select.select([c.fd], [], [], 0.05)
            if r:
                c.read()
        if c.status is None:
            os.kill(c.pid, signal.SIGKILL)
            c.reap()
    bridge.stop()
    client.close()
    server.cleanup()
    # What the door directory holds once everybody has gone.
    left = os.listdir(door.path)
    leftovers = {kind: sum(1 for n in left if n.upper().startswith(prefix))
                 for kind, prefix in (("message files", "PU"), ("presence files", "NOD."),
                                      ("temporary files", "~"))}

    failed = False
    print(f"\nSoak: {args.seconds} s, {args.standing} standing callers, {args.churning} churning "
          f"slots, {sessions} sessions; ends: " + ", ".join(f"{k} {v}" for k, v in ended.items()))
    codes = {("exit 0" if os.WIFEXITED(s) and os.WEXITSTATUS(s) == 0 else
              f"signal {os.WTERMSIG(s)}" if os.WIFSIGNALED(s) else f"exit {os.WEXITSTATUS(s)}"): n
             for s, n in exits.items()}
    print("churning sessions ended with: " + ", ".join(f"{k} x{v}" for k, v in sorted(codes.items())))
    said = len(ledger.complete)
    print(f"lines said completely: {said} (of them from IRC: {client_seq}); said by callers "
          f"killed in their fan-out: {len(ledger.maybe)}")
    print(f"{'listener':10} {'shown':>7} {'lost':>5} {'dup':>5} {'order':>6} {'partial':>8}")
    total = [0, 0, 0, 0]
    deliveries = 0
    for c in standing + ["irc"]:
        name = c if isinstance(c, str) else c.alias
        since = begin if isinstance(c, str) else c.joined
        own = name if not isinstance(c, str) else None
        if isinstance(c, str):
            counts = ledger.counts("irc", begin, "irc")
            # IRC hears the board's lines, not its own.
        else:
            counts = ledger.counts(name, since, own)
        shown = len(ledger.shown.get(name, []))
        deliveries += shown
        print(f"{name:10} {shown:7} {counts[0]:5} {counts[1]:5} {counts[2]:6} {counts[3]:8}")
        total = [a + b for a, b in zip(total, counts)]
    print(f"{'all':10} {deliveries:7} {total[0]:5} {total[1]:5} {total[2]:6} {total[3]:8}")
    failed = any(total)
    # A presence file of a call that ended otherwise than by Q stays until
    # the node's next session (nobody lists a node without a live lock);
    # a message or temporary file left would be a fault.
    print("left in the door directory after the run: " +
          ", ".join(f"{n} {kind}" for kind, n in leftovers.items()) +
          " (presence files of calls that ended otherwise than by Q stay until the node's "
          "next session)")
    failed = failed or leftovers["message files"] > 0 or leftovers["temporary files"] > 0
    print(f"the channel had the last local line {arrived_all - stop_at:.0f} s after the run "
          f"(the bridge's pace as shipped: a burst of 4, then one line a second)"
          if arrived_all else "the channel never had every local line")
    standing_status = [c.status for c in standing]
    bad = [s for s in standing_status if not (os.WIFEXITED(s) and os.WEXITSTATUS(s) == 0)]
    if bad:
        print(f"standing callers that did not end with exit code 0: {len(bad)}")
        failed = True
    print(f"\n{'t (s)':>6} {'node RSS KB':>12} {'node fds':>9} {'bridge RSS KB':>14} "
          f"{'bridge fds':>11} {'files':>6} {'sessions':>9}")
    for t, rss, fds, brss, bfds, files, live in samples:
        print(f"{t:6.0f} {rss:12} {fds:9} {brss:14} {bfds:11} {files:6} {live:9}")
    if os.environ.get("SOAK_DEBUG"):
        for c in standing:
            print(f"node {c.node} {c.step}: {c.text[-300:]!r}")
    if ledger.partial:
        for who, lines in ledger.partial.items():
            print(f"partial at {who}: {lines[:3]}")
    door.cleanup()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
