"""`make demo`'s script: node 1 as the sysop's local session in the demo
door directory, and the one printed command that opens node 2 on the same
directory from another terminal; the two chat."""

import codecs
import os
import re
import shutil
import tempfile
import unittest

from harness import BIN, SOURCE_DIR, Caller


class DemoTest(unittest.TestCase):
    def setUp(self):
        # A build tree of its own, so the test never touches the sysop's demo.
        self.build = tempfile.mkdtemp(prefix="gabline-demo-build.")
        os.symlink(os.path.abspath(BIN), os.path.join(self.build, "gabline"))
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        shutil.rmtree(self.build, ignore_errors=True)

    def test_two_nodes_of_the_demo_chat(self):
        script = os.path.join(SOURCE_DIR, "scripts", "demo.sh")
        sysop = Caller(self.build, [self.build], program=script)
        self.callers.append(sysop)
        # The local session draws for the sysop's own terminal, in UTF-8.
        sysop._decoder = codecs.getincrementaldecoder("utf-8")()
        sysop.wait_for("Press Enter to start node 1")
        printed = sysop.raw_text()
        command = re.search(r"^\s+(cd .* /FD)\s*$", printed, re.M)
        self.assertIsNotNone(command, printed)
        self.assertIn("/UTF8", printed)
        demo_dir = os.path.join(self.build, "demo-door")
        self.assertIn(demo_dir, command.group(1))
        sysop.press_enter()
        sysop.wait_for("G A B L I N E")
        sysop.join("Sysop")

        caller = Caller(self.build, ["-c", command.group(1)], program="/bin/sh")
        self.callers.append(caller)
        caller.join("Visitor")
        caller.command("E")
        caller.wait_for(">")
        caller.line("hello from node 2")
        caller.line("")
        sysop.wait_for("hello from node 2", screen=False)
        self.assertIn("Node: 1", caller.raw_text())
        for c in (caller, sysop):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)
        # Node files went into the demo directory, none into the repository.
        self.assertTrue(os.path.exists(os.path.join(demo_dir, "NODE2.LCK")))
        self.assertFalse(os.path.exists(os.path.join(SOURCE_DIR, "demo", "NODE2.LCK")))


if __name__ == "__main__":
    unittest.main()
