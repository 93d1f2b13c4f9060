"""`make install`: the installed door, its manual page, the template door
directory and the sample entries, and a session run by the installed program
from a copy of the template, with the build tree out of reach."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BIN, HANG_LIMIT, Caller

BUILD_DIR = os.path.dirname(os.path.abspath(BIN))


def without_test_clock(env):
    env = dict(env)
    for name in ("LD_PRELOAD", "FAKETIME", "NO_FAKE_STAT", "DONT_FAKE_MONOTONIC"):
        env.pop(name, None)
    return env


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="gabline-install.")
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    def test_installed_door_runs_a_session_from_the_template(self):
        env = without_test_clock(os.environ)
        env["DESTDIR"] = os.path.join(self.root, "dest")
        subprocess.run([shutil.which("cmake"), "--install", BUILD_DIR, "--prefix", "/usr"],
                       env=env, check=True, capture_output=True, timeout=HANG_LIMIT * 4)
        usr = os.path.join(self.root, "dest", "usr")
        program = os.path.join(usr, "bin", "gabline")
        for path in ("bin/gabline", "share/man/man1/gabline.1",
                     "share/gabline/template/brief.ans", "share/gabline/template/node2/GABLINE.CFG",
                     "share/gabline/examples/synchronet/sbbs.cfg",
                     "share/gabline/examples/enigma/enigma.cfg",
                     "share/gabline/examples/getty/modem-login"):
            self.assertTrue(os.path.isfile(os.path.join(usr, path)), path)
        self.assertTrue(os.access(program, os.X_OK))
        self.assertTrue(os.access(os.path.join(usr, "share/gabline/examples/getty/modem-login"),
                                  os.X_OK))
        page = open(os.path.join(usr, "share/man/man1/gabline.1")).read()
        self.assertIn(".TH GABLINE 1", page)
        self.assertNotIn("@", page)
        version = subprocess.run([program, "--version"], capture_output=True, text=True,
                                 env=env, timeout=HANG_LIMIT)
        built = subprocess.run([BIN, "--version"], capture_output=True, text=True,
                               env=env, timeout=HANG_LIMIT)
        self.assertEqual(version.stdout, built.stdout)

        # The installed program, moved away from the build tree, runs a caller's
        # visit in a door directory copied from the template.
        alone = os.path.join(self.root, "elsewhere")
        os.makedirs(alone)
        moved = shutil.copy(program, os.path.join(alone, "gabline"))
        door_dir = os.path.join(self.root, "door")
        shutil.copytree(os.path.join(usr, "share/gabline/template"), door_dir)
        c = Caller(door_dir, ["node2/GABLINE.CFG", "/FD"], program=moved)
        self.callers.append(c)
        c.join("Newcomer")
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)
        self.assertTrue(os.path.exists(os.path.join(door_dir, "NODE2.LCK")))


if __name__ == "__main__":
    unittest.main()
