"""Start-up from the BBS and the ways it ends, seen from outside the door."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from harness import DoorTestCase, BIN, Caller, DoorDir, door_sys, fd_caller, HANG_LIMIT


def run_door(cwd, *args):
    """Runs the door with no caller attached (standard input closed)."""
    return subprocess.run([BIN, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=HANG_LIMIT)


class InformationTest(unittest.TestCase):
    def test_help_and_version_print_and_leave_the_directory_empty(self):
        cases = [([], "Usage:"), (["--help"], "Usage:"), (["-h"], "Usage:"), (["/?"], "Usage:"),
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

    def test_an_empty_configuration_path_reports_and_logs(self):
        # A BBS that gives the door an empty word (an unset variable in its
        # entry): no line to tell the caller on, and the log says so.
        result = run_door(self.dir.path, "")
        self.assertEqual(result.returncode, 0)
        self.assertIn("No Configuration file has been specified!", self.log())
        self.assertIn("The caller was told nothing: the command line has no /FD", self.log())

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


NOT_AVAILABLE = ("Sorry, the chat is not available on this node right now. "
                 "Please tell the sysop.")


class NotAvailableTest(DoorTestCase):
    """Every start-up error that ends the call tells the caller so on the
    line the door knows, and the line stays readable before the door ends;
    where the door cannot know the line, the log says the caller was told
    nothing."""

    def log(self):
        return self.dir.read("GABLINE.LOG") if self.dir.exists("GABLINE.LOG") else ""

    def cfg_naming(self, drop_path, name="gab.cfg"):
        return self.dir.write(f"node1/{name}", f"{drop_path}\r\nTest BBS\r\nSam\r\nSysop\r\n")

    def assert_told(self, args, log_says, env=None):
        before = self.log()
        c = Caller(self.dir.path, args, env=env)
        self.callers.append(c)
        c.wait_for(NOT_AVAILABLE)
        told = time.monotonic()
        self.assertEqual(c.exit_status(), 0)
        # On the screen long enough to read before the BBS takes it back.
        self.assertGreaterEqual(time.monotonic() - told, 2.5)
        log = self.log()[len(before):]
        self.assertIn(log_says, log)
        self.assertNotIn("told nothing", log)
        self.assertRegex(log, r"Session end: node -?\d+, caller .*: refused")

    def test_each_configuration_error_of_the_troubleshooting_table(self):
        missing_drop = os.path.join(self.dir.path, "node1", "DOOR.SYS")
        unknown_kind = self.dir.write("node1/USER.TXT", "whatever\r\n")
        cases = [
            ("configuration file missing",
             [os.path.join(self.dir.path, "nothere.cfg"), "/FD"], "nothere.cfg", None),
            ("drop file missing", [self.cfg_naming(missing_drop), "/FD"], "DOOR.SYS", None),
            ("drop file of no known kind", [self.cfg_naming(unknown_kind, "kind.cfg"), "/FD"],
             "Configuration error!", None),
            ("a token without its variable",
             [self.cfg_naming("%SBBSNODE%DOOR.SYS", "token.cfg"), "/FD"],
             "the token %SBBSNODE% is empty: the variable SBBSNODE is empty",
             {"SBBSNODE": ""}),
            ("/NODE:0", [self.cfg_naming("/bbs/n%NODE%/DOOR32.SYS", "node.cfg"), "/FD",
                         "/NODE:0"], "/NODE:0 names no node", None),
        ]
        for what, args, log_says, env in cases:
            with self.subTest(what):
                self.assert_told(args, log_says, env)

    def test_node_numbers_below_one_are_refused_and_the_drop_file_kept(self):
        for node in (0, -1):
            with self.subTest(node=node):
                cfg = self.dir.node(1, subdir=f"bbs{node}")
                drop = os.path.join(self.dir.path, f"bbs{node}", "DOOR.SYS")
                with open(drop, "w", newline="") as f:
                    f.write(door_sys(node))
                with open(drop, "rb") as f:
                    original = f.read()
                self.assert_told([cfg, "/FD"],
                                 f"The drop file {drop} gives node number {node}: node numbers "
                                 "start at 1, so this session was refused")
                with open(drop, "rb") as f:
                    self.assertEqual(f.read(), original)
                self.assertFalse(self.dir.exists(f"NOD.{node}"))
                self.assertFalse(self.dir.exists("NODE1.LCK"))

    def test_a_node_above_one_hundred_chats_and_the_log_says_it_is_not_listed(self):
        ann = fd_caller(self.dir, self.dir.node(1, name="Ann Smith"))
        self.callers.append(ann)
        ann.join("Ann")
        high = fd_caller(self.dir, self.dir.node(150, name="Hal Smith"))
        self.callers.append(high)
        high.join("Hal")
        self.assertIn("gives node number 150, above 100: the caller can chat, but no other node "
                      "lists this node or sends it public lines", self.log())
        self.assertEqual(self.log().count("above 100"), 1)
        high.command("E")
        high.wait_for(">")
        high.line("hello from 150")
        high.line("")
        ann.wait_for("hello from 150", screen=False)
        ann.command("W")
        ann.wait_for("Press")
        self.assertNotIn("Hal", ann.text())
        ann.press_enter()
        for c in (ann, high):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)

    def test_without_fd_the_log_says_the_caller_was_told_nothing(self):
        result = run_door(self.dir.path, os.path.join(self.dir.path, "nothere.cfg"))
        self.assertEqual(result.returncode, 0)
        self.assertIn("The caller was told nothing: the command line has no /FD, and the drop "
                      "file that would name the caller's line was not read", self.log())
        self.assertNotIn(NOT_AVAILABLE.encode(), result.stdout)


if __name__ == "__main__":
    unittest.main()
