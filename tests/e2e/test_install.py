"""`make install`: the installed door, its manual page, the template door
directory and the sample entries; the installed files name the installation's
own prefix and door directory; `make uninstall`'s list removes it all; and a
session run by the installed program from a copy of the template, with the
build tree out of reach."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BIN, HANG_LIMIT, SOURCE_DIR, Caller, door_sys, install_build
# What a new door directory needs, and nothing of the demo.
TEMPLATE_FILES = ["GABLINE.INI", "action.dat", "brief.ans", "brief.asc", "pHELP.ans",
                  "pHELP.asc", "paction.dat"]


def without_test_clock(env):
    env = dict(env)
    for name in ("LD_PRELOAD", "FAKETIME", "NO_FAKE_STAT", "DONT_FAKE_MONOTONIC"):
        env.pop(name, None)
    return env


def read(path, **kw):
    with open(path, **kw) as f:
        return f.read()


def files_under(top):
    return sorted(os.path.relpath(os.path.join(d, f), top)
                  for d, _, names in os.walk(top) for f in names)


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="gabline-install.")
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    def install(self, prefix, destdir=None, doordir=None, manifest=None):
        """cmake --install as `make install` runs it; returns the root the
        files landed under (DESTDIR + prefix)."""
        return install_build(prefix, destdir=destdir, doordir=doordir, manifest=manifest)

    def test_installed_door_runs_a_session_from_the_template(self):
        usr = self.install("/usr", destdir=os.path.join(self.root, "dest"))
        program = os.path.join(usr, "bin", "gabline")
        for path in ("bin/gabline", "share/man/man1/gabline.1", "share/doc/gabline/copyright",
                     "share/gabline/examples/synchronet/sbbs.cfg",
                     "share/gabline/examples/enigma/enigma.cfg",
                     "share/gabline/examples/getty/modem-login",
                     "share/gabline/bridge/gabline-bridge.service"):
            self.assertTrue(os.path.isfile(os.path.join(usr, path)), path)
        self.assertTrue(os.access(program, os.X_OK))
        self.assertTrue(os.access(os.path.join(usr, "share/gabline/examples/getty/modem-login"),
                                  os.X_OK))
        page = read(os.path.join(usr, "share/man/man1/gabline.1"))
        self.assertIn(".TH GABLINE 1", page)
        self.assertNotIn("@", page)
        self.assertIn("/usr/share/gabline/template", page)
        # Every key of the bridge's settings, as its installed example names them.
        example = read(os.path.join(usr, "share/gabline/bridge/BRIDGE.INI.example"))
        keys = re.findall(r"^;?(\w+) = ", example, re.M)
        self.assertEqual(len(keys), 14, keys)
        bridge_section = page[page.index(".SH BRIDGE.INI"):page.index(".SH FILES")]
        for key in keys:
            self.assertIn(f"\n.B {key}\n", bridge_section, key)
        for heading in (".SH SYSOP KEYS", ".SH TROUBLESHOOTING", ".SH FILES"):
            self.assertIn(heading, page)
        copyright_file = read(os.path.join(usr, "share/doc/gabline/copyright"))
        self.assertIn("Copyright: 2026 The Gabline developers", copyright_file)
        self.assertIn("Permission is hereby granted", copyright_file)
        env = without_test_clock(os.environ)
        version = subprocess.run([program, "--version"], capture_output=True, text=True,
                                 env=env, timeout=HANG_LIMIT)
        built = subprocess.run([BIN, "--version"], capture_output=True, text=True,
                               env=env, timeout=HANG_LIMIT)
        self.assertEqual(version.stdout, built.stdout)

        # The installed program, moved away from the build tree, runs a caller's
        # visit in a door directory copied from the template, with the
        # caller's drop file and a configuration as a BBS would give them.
        alone = os.path.join(self.root, "elsewhere")
        os.makedirs(alone)
        moved = shutil.copy(program, os.path.join(alone, "gabline"))
        door_dir = os.path.join(self.root, "door")
        shutil.copytree(os.path.join(usr, "share/gabline/template"), door_dir)
        bbs = os.path.join(self.root, "bbs", "node2")
        os.makedirs(bbs)
        with open(os.path.join(bbs, "DOOR.SYS"), "w", newline="") as f:
            f.write(door_sys(2))
        cfg = os.path.join(door_dir, "gabline.cfg")
        with open(cfg, "w", newline="") as f:
            f.write(f"{bbs}/DOOR.SYS\r\nMy BBS\r\nSam\r\nSysop\r\n")
        c = Caller(door_dir, [cfg, "/FD"], program=moved)
        self.callers.append(c)
        c.join("Newcomer")
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)
        self.assertTrue(os.path.exists(os.path.join(door_dir, "NODE2.LCK")))

    def test_installed_files_name_the_prefix_and_the_door_directory(self):
        dest = os.path.join(self.root, "dest")
        top = self.install("/opt/x", destdir=dest)
        share = os.path.join(top, "share", "gabline")

        self.assertEqual(sorted(os.listdir(os.path.join(share, "template"))), TEMPLATE_FILES)
        help_screen = read(os.path.join(share, "template", "pHELP.asc"))
        self.assertNotIn("Lovelink", help_screen, "T is for boards that add Lovelink")

        unit = read(os.path.join(share, "bridge", "gabline-bridge.service"))
        self.assertIn("\nExecStart=/opt/x/bin/gabline BRIDGE\n", unit)
        self.assertIn("\nWorkingDirectory=/srv/gabline\n", unit)
        # No installed configuration file names another prefix's program.
        configs = [os.path.join(d, f) for d, _, names in os.walk(share) for f in names]
        for path in configs:
            text = read(path, encoding="latin-1")
            self.assertNotIn("/usr/local", text, path)
            self.assertNotIn("/usr/bin/gabline", text, path)
        enigma = read(os.path.join(share, "examples", "enigma", "menu-entry.hjson"))
        self.assertIn("cmd: /opt/x/bin/gabline", enigma)
        self.assertIn("cwd: /srv/gabline", enigma)
        readme = read(os.path.join(top, "share", "doc", "gabline", "README.md"))
        self.assertIn("/opt/x/share/gabline/template", readme)
        self.assertNotIn("/usr/local/share/gabline", readme)

        # DOORDIR at install time names another door directory.
        other = self.install("/opt/y", destdir=dest, doordir="/bbs/doors/chat")
        unit = read(os.path.join(other, "share/gabline/bridge/gabline-bridge.service"))
        self.assertIn("\nWorkingDirectory=/bbs/doors/chat\n", unit)
        synchronet = read(os.path.join(other, "share/gabline/examples/synchronet/SCFG.txt"))
        self.assertIn("/opt/y/bin/gabline /bbs/doors/chat/sbbs.cfg /FD", synchronet)

    def test_uninstall_removes_what_was_installed(self):
        dest = os.path.join(self.root, "dest")
        manifest = os.path.join(self.root, "install_manifest.txt")
        self.install("/opt/x", destdir=dest, manifest=manifest)
        installed = files_under(dest)
        self.assertIn("opt/x/bin/gabline", installed)
        # make install keeps the manifest with DESTDIR in front of each path;
        # it names every installed file.
        listing = os.path.join(self.root, "installed-files.txt")
        with open(manifest) as names, open(listing, "w") as out:
            listed = names.read().splitlines()
            self.assertEqual(sorted(name.lstrip("/") for name in listed), installed)
            for line in listed:
                out.write(dest + line + "\n")
        sysop_file = os.path.join(dest, "opt/x/share/gabline/examples/mine.cfg")
        with open(sysop_file, "w") as f:
            f.write("the sysop's own\n")
        result = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "uninstall.sh"), listing],
                                capture_output=True, text=True, timeout=HANG_LIMIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(files_under(dest), ["opt/x/share/gabline/examples/mine.cfg"])
        self.assertFalse(os.path.exists(os.path.join(dest, "opt/x/share/gabline/template")))
        self.assertFalse(os.path.exists(listing))

    def test_systemd_accepts_the_installed_unit(self):
        analyze = shutil.which("systemd-analyze")
        if analyze is None:
            self.skipTest("systemd-analyze is not installed")
        top = self.install(os.path.join(self.root, "prefix"), doordir=self.root)
        unit = os.path.join(top, "share/gabline/bridge/gabline-bridge.service")
        result = subprocess.run([analyze, "verify", unit], capture_output=True, text=True,
                                timeout=HANG_LIMIT * 2)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
