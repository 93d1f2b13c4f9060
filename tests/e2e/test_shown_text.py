"""What another account of the door's group writes into the door directory
reaches callers' screens as text and nothing more: a forged RECENT.DAT,
planted message and presence files holding window titles, the alternate
screen, DCS strings, lone CRs and NULs (tests/fixtures/hostile-text) put
none of their control bytes on a joiner's screen and no line longer than
512 bytes, and a 500 KB entry costs the joiner at most 8 KB. RECENT.DAT,
RECENT.LCK and LOGROT.LCK are node files: links planted under their names
are never followed. Root only: the accounts are numeric uids played with
setpriv (as test_shared_directory does)."""

import glob
import os
import re
import subprocess
import time

from harness import HANG_LIMIT, fixture
from test_shared_directory import (DOOR, INTRUDER, SECRET, OtherAccountsCase, as_account,
                                   needs_other_accounts)

SETTINGS = "[gabline]\r\nRecentLines=15\r\nRecentMinutes=60\r\n"
HOSTILE = sorted(glob.glob(os.path.join(os.path.dirname(fixture("hostile-text", "README.md")),
                                        "*.bin")))
# A line of 600 bytes and an entry of 500 KB, of letters no screen of the
# door holds.
LONG_LINE = b"Lq7j" * 150
BIG_LINE = b"Kx9w" * 2620
# The escape sequences the door itself never sends.
NEVER_SENT = (b"\x1b]", b"\x1bP", b"\x1b\\", b"\x1b[?1049", b"\x00", b"\x07", b"\x08", b"\x7f")


def hostile_lines():
    lines = []
    for path in HOSTILE:
        with open(path, "rb") as f:
            lines.append(f.read())
    return lines


def as_shown(raw):
    """What a caller may be shown of `raw`: its bytes below 32 and 127 dropped."""
    return bytes(b for b in raw if b >= 32 and b != 127)


def header(node, alias):
    return b"}[} ~Node~  @ %d@}]} |%s| : " % (node, alias)


def entry(stamp_ns, node, lines):
    return b"%d %d %d\r\n" % (stamp_ns, node, len(lines)) + b"".join(l + b"\r\n" for l in lines)


def longest_run(raw, letters):
    """The longest run of `letters` in what the door sent, its own line ends
    and escape sequences (the wrap at 80 columns, colours) taken out."""
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\r|\n", b"", raw)
    return max((len(m) for m in re.findall(rb"[" + letters + rb"]+", text)), default=0)


@needs_other_accounts
class ShownTextTest(OtherAccountsCase):
    def intruder_puts(self, relative, data, mode=0o660):
        """The intruder publishes `data` under `relative` whole: written
        under a name no node reads, then renamed."""
        path = os.path.join(self.dir.path, relative)
        subprocess.run(as_account(INTRUDER, DOOR, [
            "/usr/bin/python3", "-c",
            "import os, sys; t = sys.argv[1] + '.tmp'; "
            "open(t, 'wb').write(sys.stdin.buffer.read()); "
            "os.chmod(t, int(sys.argv[2], 8)); os.rename(t, sys.argv[1])",
            path, oct(mode)]), input=data, check=True, timeout=HANG_LIMIT)
        return path

    def assert_only_text(self, raw):
        for bad in NEVER_SENT:
            self.assertNotIn(bad, raw)
        # Each attack's text arrives whole, its control bytes gone (a lone
        # CR kept would have split it).
        for line in hostile_lines():
            self.assertIn(as_shown(line), raw)

    def test_forged_records_and_planted_files_reach_the_screen_as_their_text(self):
        self.dir.write("GABLINE.INI", SETTINGS)
        cfg = self.dir.node(5, name="Ann Smith")
        self.share()
        said = time.time_ns() - 120 * 10**9
        self.intruder_puts("RECENT.DAT", entry(said, 3, [header(3, b"Mallory")] + hostile_lines()
                                               + [LONG_LINE]))
        for node, alias in enumerate(hostile_lines() + [LONG_LINE], start=11):
            self.intruder_puts(f"NOD.{node}", b"|Node:| %d ^-^ %s @From@ Town\r\n" % (node, alias))

        ann = self.door_caller(cfg)
        ann.join("Ann")  # the listing and the lines said before she came
        self.intruder_puts("PU000001.5", b"\r\n".join([header(3, b"Mallory")] + hostile_lines()
                                                      + [LONG_LINE, b"planted end"]) + b"\r\n")
        ann.wait_for("planted end")
        ann.command("W")
        ann.wait_for("Press")
        ann.press_enter()
        ann.wait_for("Command")
        ann.settle(0.3)
        raw = bytes(ann.raw)
        self.assert_only_text(raw)
        for line in hostile_lines():  # the record, the message, the listing at the join and W
            self.assertGreaterEqual(raw.count(as_shown(line)), 4, line)
        self.assertEqual(longest_run(raw, b"Lq7j"), 512)
        self.assertIn("was cut to what is shown of one message", self.log())
        ann.command("Q")
        self.assertEqual(ann.exit_status(), 0)

    def test_a_500_kb_entry_costs_the_joiner_at_most_8_kb(self):
        self.dir.write("GABLINE.INI", SETTINGS)
        cfg = self.dir.node(5, name="Ann Smith")
        self.share()
        said = time.time_ns() - 120 * 10**9
        big = entry(said, 3, [header(3, b"Mallory")] + [BIG_LINE] * 49)
        self.assertGreater(len(big), 500 * 1024)
        self.intruder_puts("RECENT.DAT", entry(said - 10**9, 4, [header(4, b"Bob"), b"real line"])
                           + big)
        ann = self.door_caller(cfg)
        ann.join("Ann")
        ann.settle(0.3)
        raw = bytes(ann.raw)
        shown = len(re.sub(rb"[^Kx9w]", b"", re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw)))
        print(f"\n500 KB entry: {shown} bytes of it shown, the whole join {len(raw)} bytes")
        self.assertLessEqual(shown, 8192)
        self.assertGreater(shown, 4096)
        # The whole join, the door's own screens with it.
        self.assertLess(len(raw), 8192 + 16384)
        self.assertIn(b"real line", raw)
        self.assertIn("Text of RECENT.DAT was cut", self.log())
        ann.command("Q")
        self.assertEqual(ann.exit_status(), 0)

    def test_links_under_the_node_files_of_the_record_and_the_log_are_not_followed(self):
        self.dir.write("GABLINE.INI", SETTINGS + "LogMaxKB=1\r\n")
        self.dir.write("GABLINE.LOG", "an old line\n" * 200)  # each line asks for the rotation
        record = self.private_file("record.dat", entry(time.time_ns() - 60 * 10**9, 3, [
            header(3, b"Mallory"), SECRET.encode()]).decode())
        locks = {name: os.path.join(self.private, f"made-through-{name}")
                 for name in ("RECENT.LCK", "LOGROT.LCK")}
        bob_cfg = self.dir.node(4, name="Bob Smith")
        ann_cfg = self.dir.node(5, name="Ann Smith")
        self.share()
        self.plant_link(record, "RECENT.DAT")
        for name, target in locks.items():
            self.plant_link(target, name)

        bob = self.door_caller(bob_cfg)
        bob.join("Bob")
        bob.settle(0.3)
        self.assertNotIn("TOP SECRET", bob.raw_text())
        self.wait_log("RECENT.DAT is a symbolic link: not read", bob)
        bob.command("E")
        bob.wait_for(">")
        bob.line("said while the lock is a link")
        bob.line("")
        bob.wait_for("Command")
        self.wait_log("a line was left out of RECENT.DAT", bob)
        self.assertTrue(os.path.islink(os.path.join(self.dir.path, "RECENT.DAT")))

        # The lock file taken away: the next line gets a record of the door's
        # own in the link's place, and the target stays as it was.
        self.intruder("rm", os.path.join(self.dir.path, "RECENT.LCK"))
        bob.command("E")
        bob.wait_for(">")
        bob.line("said once the lock is a file")
        bob.line("")
        bob.wait_for("Command")
        self.wait_log("RECENT.DAT was no plain file (a link or a FIFO); it was not read", bob)
        self.assertFalse(os.path.islink(os.path.join(self.dir.path, "RECENT.DAT")))

        ann = self.door_caller(ann_cfg)
        ann.join("Ann")
        ann.wait_for("said once the lock is a file")
        for c in (bob, ann):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)
            self.assertNotIn("TOP SECRET", c.raw_text())
        self.assertNotIn("TOP SECRET", self.dir.read("RECENT.DAT"))
        with open(record, newline="") as f:
            self.assertIn(SECRET, f.read())
        for name, target in locks.items():
            self.assertFalse(os.path.exists(target), f"{name} was opened through its link")
        self.assertTrue(os.path.islink(os.path.join(self.dir.path, "LOGROT.LCK")))
        self.unchanged()


if __name__ == "__main__":
    import unittest
    unittest.main()
