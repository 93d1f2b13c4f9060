"""Another program writing message files from their formats alone, mixed
with our own nodes' public lines: every reader shows every line once, in
the order the files were written (their stamps, then their names).

The foreign writer here knows only the file formats: it finds the present
nodes by their "NOD.n" files and gives each one a message file "PU" +
hhmmss + "." + n, in one of the ways such a program may write one: whole
under a temporary name and then linked or renamed to its own name, or
created under its own name and written in place, also a moment after it
was created. It sends no wake datagram.
"""

import os
import random
import re
import time
import unittest

from harness import DoorTestCase, fd_caller, HANG_LIMIT, real_clock_only

FOREIGN_NODE = 9
PROMPT = "Command"
TOKEN = re.compile(r"tok(\d\d\d)x")
# Gaps between one writer's complete file and the next writer's start.
GAPS_MS = [10, 20, 50, 100, 200, 300, 500]
MODES = ["link", "rename", "in_place", "create_then_write"]


class ForeignWriter:
    """A program that writes the chat's message files from the formats."""

    def __init__(self, door_dir):
        self.dir = door_dir
        self.count = 0

    def present_nodes(self):
        nodes = []
        for name in os.listdir(self.dir):
            m = re.fullmatch(r"NOD\.(\d+)", name, re.IGNORECASE)
            if m and int(m.group(1)) != FOREIGN_NODE:
                nodes.append(int(m.group(1)))
        return sorted(nodes)

    def free_name(self, node):
        base = time.strftime("PU%H%M%S")
        for letter in [""] + [chr(c) for c in range(ord("A"), ord("Z") + 1)]:
            name = (base[:-1] + letter if letter else base) + f".{node}"
            if not os.path.exists(os.path.join(self.dir, name)):
                return name
        raise AssertionError("no free message name")

    def send(self, text, mode):
        body = (f"}}[}} ~Node~  @ {FOREIGN_NODE}@}}]}} |Zed| : \r\n{text}\r\n").encode("cp437")
        for node in self.present_nodes():
            final = os.path.join(self.dir, self.free_name(node))
            self.count += 1
            if mode in ("link", "rename"):
                temp = os.path.join(self.dir, f"ZED{self.count % 1000:03d}.TMP")
                with open(temp, "wb") as f:
                    f.write(body)
                if mode == "link":
                    os.link(temp, final)
                    os.unlink(temp)
                else:
                    os.rename(temp, final)
            elif mode == "in_place":
                fd = os.open(final, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                os.write(fd, body)
                os.close(fd)
            else:
                # Made first, written a moment later.
                fd = os.open(final, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                os.close(fd)
                time.sleep(0.03)
                try:
                    fd = os.open(final, os.O_WRONLY)
                except FileNotFoundError:
                    # A reader took the empty file for a message: this
                    # one is lost, which the readers' lines will show.
                    continue
                os.write(fd, body)
                os.close(fd)


@real_clock_only
class ForeignWriterTest(DoorTestCase):
    def start(self, node, name):
        c = fd_caller(self.dir, self.dir.node(node, name=name))
        self.callers.append(c)
        return c

    def wait_count(self, caller, needle, count):
        """Reads until `needle` came `count` times in the caller's output."""
        deadline = time.monotonic() + HANG_LIMIT
        while caller.raw_text().count(needle) < count:
            caller.pump(0.02)
            self.assertLess(time.monotonic(), deadline, caller.text())

    def send_public(self, caller, text):
        """Sends one public line and returns once its files are all there:
        the sender's prompt is back only after the fan-out."""
        marks = caller.raw_text().count(">")
        caller.command("E")
        self.wait_count(caller, ">", marks + 1)
        caller.line(text)
        # Now in the composer: no message display can print a prompt.
        self.wait_count(caller, ">", marks + 2)
        prompts = caller.raw_text().count(PROMPT)
        caller.line("")
        self.wait_count(caller, PROMPT, prompts + 1)

    def test_mixed_writers_are_shown_in_write_order_each_once(self):
        seed = int(os.environ.get("GABLINE_FOREIGN_SEED", str(random.randrange(1 << 30))))
        rng = random.Random(seed)
        names = {2: "Ann", 3: "Ben", 4: "Cy"}
        callers = {}
        for node, alias in names.items():
            callers[node] = self.start(node, alias + " Test")
            callers[node].join(alias)
        foreign = ForeignWriter(self.dir.path)

        # Each line names its writer; every gap is used at least twice and
        # every foreign way of writing several times.
        writers = []
        for i in range(28):
            writers.append("foreign" if i % 2 == 0 else rng.choice([2, 4]))
        sent = []
        for i, writer in enumerate(writers):
            text = f"line tok{i:03d}x from {writer}"
            if writer == "foreign":
                foreign.send(text, MODES[(i // 2) % len(MODES)])
            else:
                self.send_public(callers[writer], text)
            sent.append((i, writer))
            gap = GAPS_MS[i % len(GAPS_MS)] if i % 3 else rng.choice(GAPS_MS)
            deadline = time.monotonic() + gap / 1000.0
            while time.monotonic() < deadline:
                for c in callers.values():
                    c.pump(0)
                time.sleep(0.002)

        for node, c in callers.items():
            expected = [i for i, writer in sent if writer != node]
            deadline = time.monotonic() + HANG_LIMIT
            while True:
                c.pump(0.05)
                seen = [int(t) for t in TOKEN.findall(c.raw_text())]
                # A sender's own echo shows its own tokens: only the others count.
                seen = [i for i in seen if writers[i] != node]
                if len(seen) >= len(expected) or time.monotonic() > deadline:
                    break
            self.assertEqual(seen, expected,
                             f"node {node} (seed {seed}, writers {writers})")

        # Every reader removed its own names; nothing else is left.
        time.sleep(0.2)
        left = [n for n in os.listdir(self.dir.path) if re.fullmatch(r"PU.*\.[234]", n, re.I)]
        self.assertEqual(left, [], f"seed {seed}")


if __name__ == "__main__":
    unittest.main()
