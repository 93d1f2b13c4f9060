"""The README's quick start followed as written, for the BBSes the suite can
play: install (to a prefix of the test's own, with the door directory given
as DOORDIR), make the door directory from the installed template, copy the
BBS's configuration file from the installed examples and edit its line 1 to
the BBS's drop-file folder, start the door exactly as the installed door
entry says (program, arguments, start-up directory), make one call and read
GABLINE.LOG's session-end line."""

import os
import re
import shlex
import shutil
import signal
import tempfile
import unittest

from harness import Caller, door32_sys, door_sys, install_build


def read(path):
    with open(path, newline="") as f:
        return f.read()


class QuickStartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="gabline-quick.")
        cls.prefix = os.path.join(cls.root, "usr")
        cls.door_dir = os.path.join(cls.root, "srv", "gabline")
        install_build(cls.prefix, doordir=cls.door_dir)
        cls.examples = os.path.join(cls.prefix, "share", "gabline", "examples")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        # Step 2: the door directory from the template.
        shutil.rmtree(self.door_dir, ignore_errors=True)
        shutil.copytree(os.path.join(self.prefix, "share", "gabline", "template"), self.door_dir)
        self.bbs = tempfile.mkdtemp(prefix="bbs.", dir=self.root)

    def copy_config(self, bbs, name, drop_path):
        """Step 3: the example configuration file, line 1 edited."""
        text = read(os.path.join(self.examples, bbs, name))
        lines = text.split("\r\n") if "\r\n" in text else text.split("\n")
        lines[0] = drop_path
        with open(os.path.join(self.door_dir, name), "w", newline="") as f:
            f.write("\r\n".join(lines))

    def call(self, argv, cwd, alias, env=None):
        """Steps 5 and 6: one call, then the log's last line."""
        self.assertEqual(cwd, self.door_dir, "the entry starts the door in the door directory")
        c = Caller(cwd, argv[1:], program=argv[0], env=env)
        self.addCleanup(c.kill)
        c.join(alias)
        c.command("E")
        c.wait_for(">")
        c.line("hello, first call")
        c.line("")
        c.command("Q")
        self.assertEqual(c.exit_status(), 0)
        log = read(os.path.join(self.door_dir, "GABLINE.LOG"))
        self.assertRegex(log, r"Session end: node \d+, caller .*, alias \"" + alias +
                         r"\", \d+ minutes?: quit\n$")
        self.assertNotIn("told nothing", log)
        return log

    def field(self, text, label):
        m = re.search(r"^\s*" + re.escape(label) + r"\s+(.+?)\s*$", text, re.M)
        self.assertIsNotNone(m, label)
        return m.group(1)

    def test_synchronet_standard_io(self):
        self.copy_config("synchronet", "sbbs.cfg", "%SBBSNODE%DOOR.SYS")
        node_dir = os.path.join(self.bbs, "node1")
        os.makedirs(node_dir)
        with open(os.path.join(node_dir, "DOOR.SYS"), "w", newline="") as f:
            f.write(door_sys(1, name="Syd Stdio"))
        scfg = read(os.path.join(self.examples, "synchronet", "SCFG.txt"))
        argv = shlex.split(self.field(scfg, "Command Line"))
        self.assertEqual(argv[0], os.path.join(self.prefix, "bin", "gabline"))
        self.call(argv, self.field(scfg, "Start-up Directory"), "Syd",
                  env={"SBBSNODE": node_dir + "/", "SBBSNNUM": "1"})

    def enigma_entry(self, which):
        """The installed menu entry: the active one (DOOR32) or the commented
        DOOR.SYS one."""
        text = read(os.path.join(self.examples, "enigma", "menu-entry.hjson"))
        blocks = re.findall(r"dropFileType: (\w+)\n(?://)?\s*cmd: (\S+)\n(?://)?\s*args: \[(.*)\]\n"
                            r"(?://)?\s*cwd: (\S+)", text)
        for kind, cmd, args, cwd in blocks:
            if kind == which:
                return [cmd] + re.findall(r'"([^"]*)"', args), cwd
        self.fail(f"no {which} entry")

    def test_enigma_both_entries(self):
        for kind, cfg, drop_name, drop in (
                ("DOOR32", "enigma.cfg", "DOOR32.SYS",
                 door32_sys(2, -1, bbs_id="ENiGMA-BBS", alias="Eni", node=2)),
                ("DOOR", "enigma-doorsys.cfg", "DOOR.SYS", door_sys(2, name="Eni Door"))):
            with self.subTest(kind):
                folder = os.path.join(self.bbs, "drop", "node2")
                os.makedirs(folder, exist_ok=True)
                with open(os.path.join(folder, drop_name), "w", newline="") as f:
                    f.write(drop)
                self.copy_config("enigma", cfg,
                                 os.path.join(self.bbs, "drop", "node%NODE%", drop_name))
                argv, cwd = self.enigma_entry(kind)
                argv = [a.replace("{node}", "2") for a in argv]
                self.call(argv, cwd, "Eni")
        # The item that reaches the entry uses a command of its own.
        text = read(os.path.join(self.examples, "enigma", "menu-entry.hjson"))
        self.assertIn('value: { command: "CHAT" }', text)

    def test_wwiv_standard_io(self):
        folder = os.path.join(self.bbs, "e", "3", "temp")
        os.makedirs(folder)
        with open(os.path.join(folder, "door32.sys"), "w", newline="") as f:
            f.write(door32_sys(0, 0, bbs_id="WWIV 5.7", alias="Woody", node=3, line_end="\n"))
        self.copy_config("wwiv", "wwiv.cfg",
                         os.path.join(self.bbs, "e", "%NODE%", "temp", "door32.sys"))
        chain = read(os.path.join(self.examples, "wwiv", "chain.txt"))
        argv = shlex.split(self.field(chain, "Filename").replace("%N", "3"))
        self.call(argv, self.field(chain, "start-up directory"), "Woody")


if __name__ == "__main__":
    unittest.main()
