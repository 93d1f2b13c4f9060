#!/usr/bin/env python3
"""`make bench`, the bridge: the latency of a public line from a caller on
one board to a caller on another, through each board's bridge and two linked
ngircd servers on loopback, beside the servers' own latency (a plain IRC
client on one server to one on the other). Real processes: the door on
pseudo terminals, the bridges, the servers.

    GABLINE_BIN=build/gabline bench/bridge_bench.py [--lines N]
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import DoorDir, fd_caller  # noqa: E402
from irc_support import NGIRCD, BridgeProcess, IrcClient, IrcServer, bridge_ini, wait_until  # noqa: E402


def wait_text(caller, text, timeout=30):
    deadline = time.monotonic() + timeout
    while text not in caller.raw_text():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {text!r}")
        caller.pump(0.002)
    return time.monotonic()


def figures(ms):
    ms = sorted(ms)
    return (f"median {statistics.median(ms):7.2f} ms   p90 {ms[int(len(ms) * 0.9) - 1]:7.2f} ms"
            f"   max {ms[-1]:7.2f} ms")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lines", type=int, default=30)
    args = ap.parse_args()
    if NGIRCD is None:
        print("bridge bench skipped: ngircd is not installed")
        return 0
    # No flood penalties: the figure is the path's, not the servers' pacing.
    irc1 = IrcServer("irc1.test", peers=[("irc2.test", None, False)], max_penalty=0).start()
    irc2 = IrcServer("irc2.test", peers=[("irc1.test", irc1.port, True)], max_penalty=0).start()
    dirs, procs, callers, clients = [], [], [], []
    try:
        # The servers' own latency: a client on each server.
        a = IrcClient(irc1.port, "benchone")
        b = IrcClient(irc2.port, "benchtwo")
        clients += [a, b]
        wait_until(lambda: (b.pump(), any("benchone" in l for l in b.lines))[1], "the link")
        irc_ms = []
        for i in range(args.lines):
            text = f"irc probe {i}"
            start = time.monotonic()
            a.say(text)
            while not any(text in t for _, t in b.messages()):
                time.sleep(0.0005)
            irc_ms.append((time.monotonic() - start) * 1000)

        one, two = DoorDir(), DoorDir()
        dirs += [one, two]
        # Pacing off: the figure is the path's, not the flood limit's.
        fast = {"SendIntervalMs": 0, "SendBurst": 100}
        procs.append(BridgeProcess(one, bridge_ini(irc1.port, "boardone", 50, "Board One", extra=fast)))
        procs.append(BridgeProcess(two, bridge_ini(irc2.port, "boardtwo", 50, "Board Two", extra=fast)))
        for p in procs:
            p.wait_log("Joined #gabline")
        wait_until(lambda: (b.pump(), sum(n in l for l in b.lines for n in ("boardone", "boardtwo")) >= 2)[1],
                   "both bridges in the channel")
        bob = fd_caller(one, one.node(3, name="Bob Smith"))
        sue = fd_caller(two, two.node(7, name="Sue Jones"))
        callers += [bob, sue]
        bob.join("Bob")
        sue.join("Sue")
        bridge_ms = []
        for i in range(args.lines):
            text = f"bridge probe {i:03d}"
            bob.command("E")
            bob.wait_for(">")
            bob.line(text)
            bob.wait_for(">", screen=False)
            start = time.monotonic()
            bob.press_enter()  # the empty line ends the message: it is sent now
            bridge_ms.append((wait_text(sue, text) - start) * 1000)
            bob.wait_for("Command")
        print(f"== The bridge: a line between two boards through two linked IRC servers "
              f"({args.lines} lines)")
        print(f"  caller to caller through both bridges   {figures(bridge_ms)}")
        print(f"  IRC client to client (the servers alone) {figures(irc_ms)}")
    finally:
        for c in callers:
            c.kill()
        for c in clients:
            c.close()
        for p in procs:
            p.stop()
        for d in dirs:
            d.cleanup()
        irc1.cleanup()
        irc2.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main())
