"""Each drop file as real BBSes write it carries a caller through a visit,
and is written back with the minutes left as the clock says; a real file of
one format configured as the other is refused and left as it was."""

import glob
import os
import re
import shutil
import subprocess
import time
import unittest

from harness import BIN, HANG_LIMIT, Caller, DoorDir, REAL_DROPFILES_DIR, fixture, localtime_now

# Which line of each format holds the minutes left (1-based).
MINUTES_LINE = {"DOOR.SYS": 19, "DORINFO": 12, "CALLINFO.BBS": 5, "TRIBBS.SYS": 7}
FIXTURES = fixture("dropfiles")


def kind_of(name):
    upper = name.upper()
    if upper.endswith("DOOR.SYS"):
        return "DOOR.SYS"
    if "DORINFO" in upper[-12:]:
        return "DORINFO"
    for kind in ("CALLINFO.BBS", "TRIBBS.SYS", "SFDOORS.DAT", "GTUSER.BBS", "USERINFO.DAT"):
        if upper.endswith(kind):
            return kind
    return None


def real_drop_files():
    found = []
    for path in sorted(glob.glob(os.path.join(fixture("dropfiles-real"), "*", "*"))):
        if kind_of(os.path.basename(path)):
            found.append(path)
    return found


def logged_on_now(gtuser):
    """GTUSER.BBS with its logon time (the last word) set to now, so the
    caller's time has not run out whatever the hour of the run."""
    words = gtuser.rstrip(b"\r\n").split(b" ")
    words[-1] = time.strftime("%H:%M", localtime_now()).encode()
    return b" ".join(words) + gtuser[len(gtuser.rstrip(b"\r\n")):]


def lines_of(data):
    return re.split(rb"\r\n|\n", data)


class DropFileVisitTest(unittest.TestCase):
    def visit(self, source, beside=()):
        d = DoorDir()
        try:
            name = os.path.basename(source)
            with open(source, "rb") as f:
                original = f.read()
            if kind_of(name) == "GTUSER.BBS":
                original = logged_on_now(original)
            for other in beside:
                with open(other, "rb") as f:
                    d.write(os.path.join("bbs", os.path.basename(other)), f.read())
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
            if kind_of(name) not in MINUTES_LINE:
                return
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
            with self.subTest(source=os.path.relpath(source, REAL_DROPFILES_DIR)):
                self.visit(source)

    def test_one_file_of_every_text_format(self):
        for name in sorted(os.listdir(FIXTURES)):
            path = os.path.join(FIXTURES, name)
            if os.path.isfile(path):
                with self.subTest(fixture=name):
                    self.visit(path)
        # USERINFO.DAT is read after the DOOR.SYS beside it.
        userinfo = os.path.join(FIXTURES, "userinfo")
        with self.subTest(fixture="userinfo"):
            self.visit(os.path.join(userinfo, "USERINFO.DAT"),
                       beside=[os.path.join(userinfo, "door.sys")])


    def test_a_drop_file_of_the_other_format_is_refused_and_left_as_it_was(self):
        # A DOOR32.SYS read as DOOR.SYS once gave "your time has expired" and
        # was written back as a DOOR.SYS of garbage; a DOOR.SYS read as
        # DOOR32.SYS sent the door to COM1.
        cases = [
            ("esterian_conquest/DOOR32.SYS", "DOOR.SYS",
             'DOOR.SYS in {dir} has 11 lines and line 1 is "2": is it a DOOR32.SYS?'),
            ("demoscene/DOOR.SYS", "DOOR32.SYS",
             'DOOR32.SYS in {dir} has "COM1:" on line 1, not a comm type 0, 1 or 2: '
             'is it a DOOR.SYS?'),
        ]
        for real, configured_as, logged in cases:
            with self.subTest(real=real), open(fixture("dropfiles-real", real), "rb") as f:
                original = f.read()
                d = DoorDir()
                try:
                    drop = d.write(os.path.join("bbs", configured_as), original)
                    cfg = d.write("bbs/gab.cfg", f"{drop}\r\nTest BBS\r\nSam\r\nSysop\r\n")
                    before = sorted(os.listdir(os.path.dirname(drop)))
                    result = subprocess.run([BIN, cfg, "/FD"], cwd=d.path,
                                            stdin=subprocess.DEVNULL, capture_output=True,
                                            timeout=HANG_LIMIT)
                    self.assertEqual(result.returncode, 0)
                    log = d.read("GABLINE.LOG")
                    self.assertIn(logged.format(dir=os.path.dirname(drop)), log)
                    self.assertIn("ERROR # 13", log)
                    self.assertRegex(d.read("ATRIUM.ERR"), r"ERROR #  13  in Line \d+")
                    with open(drop, "rb") as f2:
                        self.assertEqual(f2.read(), original)
                    self.assertEqual(sorted(os.listdir(os.path.dirname(drop))), before)
                finally:
                    d.cleanup()


if __name__ == "__main__":
    unittest.main()
