"""Start-up from the BBS and the ways it ends, seen from outside the door."""

import os
import re
import subprocess
import tempfile
import unittest

from harness import DoorTestCase, BIN, Caller, DoorDir, door_sys, fd_caller, HANG_LIMIT


def run_door(cwd, *args):
    """Runs the door with no caller attached (standard input closed)."""
    return subprocess.run([BIN, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=HANG_LIMIT)


class InformationTest(unittest.TestCase):
    def test_help_and_version_print_and_leave_the_directory_empty(self):
        cases = [(["--help"], "Usage:"), (["-h"], "Usage:"), (["/?"], "Usage:"),
                 (["--version"], None)]
        for args, expected in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as empty:
                result = run_door(empty, *args)
                self.assertEqual(result.returncode, 0)
                out = result.stdout.decode()
                if expected:
                    self.assertIn(expected, out)
                    self.assertIn("gabline MONITOR", out)
                else:
                    self.assertRegex(out, r"^gabline \d+\.\d+\.\d+\n$")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(os.listdir(empty), [])


class StartupTest(DoorTestCase):
    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def test_no_argument_reports_and_logs(self):
        result = run_door(self.dir.path)
        self.assertEqual(result.returncode, 0)
        self.assertIn("No Configuration file has been specified!", self.log())

    def test_missing_configuration_file_is_error_53(self):
        result = run_door(self.dir.path, os.path.join(self.dir.path, "nothere.cfg"), "/FD")
        self.assertEqual(result.returncode, 0)
        lines = self.dir.read("ATRIUM.ERR").splitlines()
        self.assertEqual(len(lines), 1)
        self.assertRegex(lines[0], r"^Portico: ERROR #  53  in Line \d+ +ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d")

    def test_unknown_drop_file_name_is_a_configuration_error(self):
        drop = self.dir.write("node1/USER.TXT", "whatever\r\n")
        cfg = self.dir.write("node1/gab.cfg", f"{drop}\r\nTest BBS\r\nSam\r\nSysop\r\n")
        result = run_door(self.dir.path, cfg, "/FD")
        self.assertEqual(result.returncode, 0)
        log = self.log()
        self.assertIn("Configuration error!  You must specify the path to one of the following:", log)
        self.assertIn("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,", log)
        self.assertIn("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS", log)

    def test_mixed_case_directories_are_found(self):
        # The configuration names the paths upper-cased, as a DOS sysop would.
        real = self.dir.write("Bbs/Node3/door.sys", door_sys(3, line_end="\n"))
        cfg = self.dir.write("Bbs/Node3/Gab.Cfg",
                             f"{real.upper()}\r\nTest BBS\r\nSam\r\nSysop\r\n")
        c = Caller(self.dir.path, [cfg.upper(), "/FD"])
        self.callers.append(c)
        c.join("Bob")
        self.assertTrue(self.dir.exists("NOD.3"))
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)

    def test_ansi_terminal_is_detected_and_a_silent_one_is_not(self):
        ansi = fd_caller(self.dir, self.dir.node(1))
        self.callers.append(ansi)
        ansi.wait_for("Press")
        self.assertIn(b"\x1b[2J", bytes(ansi.raw).split(b"\x1b[6n")[-1])

        plain = fd_caller(self.dir, self.dir.node(2), answer_dsr=False)
        self.callers.append(plain)
        plain.wait_for("Press", timeout=HANG_LIMIT + 5)
        after = bytes(plain.raw).split(b"\x1b[6n")[-1]
        self.assertNotIn(b"\x1b[", after)
        self.assertEqual(bytes(plain.raw).count(b"\x1b[6n"), 2)

    def test_local_drop_file_on_standard_io_serves_the_caller(self):
        cfg = self.dir.node(4, port="COM0:")
        c = fd_caller(self.dir, cfg)
        self.callers.append(c)
        c.join("Bob")
        # F1 and F10 from the caller are dropped, never sysop keys; the
        # status rows never reach the caller.
        c.send("\x1b[11~\x1b[21~")
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)
        raw = c.raw_text()
        self.assertNotIn("HOME=Help", raw)
        self.assertNotIn("Times On=", raw)
        self.assertIn("Thank you for using", raw)


if __name__ == "__main__":
    unittest.main()
