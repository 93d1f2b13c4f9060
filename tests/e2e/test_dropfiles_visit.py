"""Each drop file as real BBSes write it carries a caller through a visit,
and is written back with the minutes left as the clock says."""

import glob
import os
import re
import shutil
import unittest

from harness import Caller, DoorDir, SHARED_DIR, SOURCE_DIR

# Which line of each format holds the minutes left (1-based).
MINUTES_LINE = {"DOOR.SYS": 19, "DORINFO": 12}


def kind_of(name):
    upper = name.upper()
    if upper.endswith("DOOR.SYS"):
        return "DOOR.SYS"
    if "DORINFO" in upper[-12:]:
        return "DORINFO"
    return None


def real_drop_files():
    found = []
    for path in sorted(glob.glob(os.path.join(SHARED_DIR, "dropfiles-real", "*", "*"))):
        if kind_of(os.path.basename(path)):
            found.append(path)
    return found


def lines_of(data):
    return re.split(rb"\r\n|\n", data)


class DropFileVisitTest(unittest.TestCase):
    def visit(self, source):
        d = DoorDir()
        try:
            name = os.path.basename(source)
            with open(source, "rb") as f:
                original = f.read()
            drop = d.write(os.path.join("bbs", name), original)
            cfg = d.write("bbs/gab.cfg", f"{drop}\r\nTest BBS\r\nSam\r\nSysop\r\n")
            c = Caller(d.path, [cfg, "/FD"])
            try:
                c.join("Visitor")
                c.command("Q")
                self.assertEqual(c.exit_status(), 0)
            finally:
                c.kill()
            with open(drop, "rb") as f:
                written = f.read()
            line = MINUTES_LINE[kind_of(name)] - 1
            before = int(lines_of(original)[line].strip() or b"0")
            after = int(lines_of(written)[line].strip())
            expected = min(before, 32767)
            self.assertLessEqual(after, expected, name)
            self.assertGreaterEqual(after, expected - 1, name)
            # The write-back keeps the line ends the file came with.
            self.assertEqual(b"\r\n" in written, b"\r\n" in original, name)
        finally:
            d.cleanup()

    def test_every_real_drop_file(self):
        files = real_drop_files()
        self.assertTrue(files, "no real drop files found")
        for source in files:
            with self.subTest(source=os.path.relpath(source, SHARED_DIR)):
                self.visit(source)


if __name__ == "__main__":
    unittest.main()
