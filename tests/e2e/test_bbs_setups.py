"""A launcher that starts the door the way each BBS does on Linux: the drop
file as that BBS writes it (its name, case, line ends and fields), one door
entry for all nodes (a token in the configuration file names each node's
drop file), a cooked pseudo terminal or an inherited socket, and the
hang-up as that BBS delivers it. All nodes share one door directory."""

import os
import signal
import stat
import unittest

from harness import (BIN, Caller, DoorDir, HANG_LIMIT, fixture,
                     SocketCaller, door32_sys, door_sys, socket_pair)

PROMPT = "Command [?]:"
OLD = 946684800  # 2000-01-01: a drop file's time before the visit


class Launcher:
    """Starts nodes as BBSes would, in one door directory."""

    def __init__(self, test):
        self.test = test
        self.dir = test.dir

    def _drop(self, relative, content):
        path = self.dir.write(relative, content)
        os.utime(path, (OLD, OLD))
        return path

    def _config(self, name, line1):
        # One configuration file per BBS: line 1 names every node's drop
        # file through a token.
        return self.dir.write(name, f"{line1}\r\nTest BBS\r\nSam\r\nSysop\r\n")

    def _pty(self, args, env=None, program=None):
        c = Caller(self.dir.path, args, env=env, program=program)
        self.test.addCleanup(c.kill)
        return c

    def _socket(self, args, ours, theirs, env=None):
        c = SocketCaller(self.dir.path, args, ours, theirs, env=env)
        self.test.addCleanup(c.kill)
        return c

    def synchronet_stdio(self, node):
        # Native executable, I/O method Standard; DOOR.SYS in the node
        # directory, which the BBS gives in SBBSNODE (with a final slash).
        node_dir = os.path.join(self.dir.path, "sbbs", f"node{node}") + "/"
        drop = self._drop(f"sbbs/node{node}/DOOR.SYS",
                          door_sys(node, name="Syd Stdio"))
        cfg = self._config("sbbs.cfg", "%SBBSNODE%DOOR.SYS")
        c = self._pty([cfg, "/FD"], env={"SBBSNODE": node_dir,
                                         "SBBSNNUM": str(node)})
        return c, drop, lambda: c.signal(signal.SIGHUP)

    def synchronet_socket(self, node):
        # Native executable, I/O method Socket; DOOR32.SYS names the
        # socket, a cleaned pass-through stream (raw by the BBS id).
        ours, theirs = socket_pair()
        node_dir = os.path.join(self.dir.path, "sbbs", f"node{node}") + "/"
        drop = self._drop(f"sbbs/node{node}/DOOR32.SYS", door32_sys(
            2, theirs.fileno(), bbs_id="Synchronet BBS for Linux Version 3.19",
            alias="Sam", node=node))
        cfg = self._config("sbbs32.cfg", "%SBBSNODE%DOOR32.SYS")
        c = self._socket([cfg], ours, theirs, env={"SBBSNODE": node_dir})
        return c, drop, c.hangup

    def enigma_stdio(self, node):
        # io: stdio on a pty; DOOR32.SYS of comm type 2 with handle -1 in
        # the drop folder's node subfolder; the node number on the command
        # line as /NODE:{node}.
        drop = self._drop(f"enigma/drop/node{node}/DOOR32.SYS", door32_sys(
            2, -1, bbs_id="ENiGMA-BBS", alias="Eni", node=node))
        cfg = self._config("enigma.cfg", os.path.join(
            self.dir.path, "enigma", "drop", "node%NODE%", "DOOR32.SYS"))
        c = self._pty([cfg, f"/NODE:{node}"])
        return c, drop, lambda: c.signal(signal.SIGHUP)

    def mystic_socket(self, node):
        # The caller's telnet connection as the BBS accepted it, named in a
        # lower-case door32.sys in the node's temp folder; telnet mode by
        # the BBS id.
        ours, theirs = socket_pair()
        drop = self._drop(f"mystic/temp{node}/door32.sys", door32_sys(
            2, theirs.fileno(), bbs_id="Mystic 1.12 A48", alias="Myst",
            time_left=44, node=node))
        cfg = self._config("mystic.cfg", os.path.join(
            self.dir.path, "mystic", "temp%NODE%", "door32.sys"))
        c = self._socket([cfg, f"/NODE:{node}"], ours, theirs)
        return c, drop, c.hangup

    def wwiv_stdio(self, node):
        # STDIO exec mode; a lower-case door32.sys in e/<node>/temp with LF
        # line ends, no final line end and the time left in seconds.
        drop = self._drop(f"wwiv/e/{node}/temp/door32.sys", door32_sys(
            0, 0, bbs_id="WWIV 5.7", alias="Woody", time_left=3600,
            node=node, line_end="\n", final_end=False))
        cfg = self._config("wwiv.cfg", os.path.join(
            self.dir.path, "wwiv", "e", "%NODE%", "temp", "door32.sys"))
        c = self._pty([cfg, "/FD", f"/NODE:{node}"])
        return c, drop, lambda: c.signal(signal.SIGTERM)

    def getty_line(self, node):
        # A getty on a modem line runs a login program with the line as
        # its standard I/O; the program writes DOOR.SYS and execs the door,
        # which is then the line's session leader. The caller hanging up is
        # the line going away: the kernel sends SIGHUP.
        drop_rel = f"getty/ttyS{node}/DOOR.SYS"
        template = self.dir.write(f"getty/ttyS{node}/door.tmpl",
                                  door_sys(node, name="Gus Getty"))
        drop = os.path.join(self.dir.path, drop_rel)
        cfg = self._config("getty.cfg", os.path.join(
            self.dir.path, "getty", "ttyS%NODE%", "DOOR.SYS"))
        script = self.dir.write(f"getty/login{node}.sh", (
            "#!/bin/sh\n"
            f"cp '{template}' '{drop}'\n"
            f"touch -d @{OLD} '{drop}'\n"
            f"exec '{os.path.abspath(BIN)}' '{cfg}' /FD /NODE:{node}\n"))
        os.chmod(script, stat.S_IRWXU)
        c = self._pty([script], program="/bin/sh")
        return c, drop, c.hangup


class BbsSetupsTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.addCleanup(self.dir.cleanup)
        self.launch = Launcher(self)

    def test_every_setup_joins_hears_the_others_and_hangs_up_its_way(self):
        setups = [
            ("Synchronet stdio", self.launch.synchronet_stdio, 1, "Syd", True),
            ("Synchronet socket", self.launch.synchronet_socket, 2, "Sam",
             False),
            ("ENiGMA stdio", self.launch.enigma_stdio, 3, "Eni", False),
            ("Mystic socket", self.launch.mystic_socket, 4, "Myst", False),
            ("WWIV stdio", self.launch.wwiv_stdio, 5, "Woody", False),
            ("getty modem line", self.launch.getty_line, 6, "Gus", True),
        ]
        running = []
        for label, start, node, alias, writes_back in setups:
            caller, drop, hang_up = start(node)
            caller.join(alias)
            running.append((label, caller, drop, hang_up, node, alias,
                            writes_back))

        # Every node's line reaches every other node, whatever its channel.
        for label, caller, _, _, node, alias, _ in running:
            caller.command("E")
            caller.wait_for(">")
            caller.line(f"hello from {label}")
            caller.line("")
        for label, caller, _, _, node, _, _ in running:
            for other_label, _, _, _, other_node, other_alias, _ in running:
                if other_node == node:
                    continue
                with self.subTest(heard_by=label, sent_by=other_label):
                    caller.wait_for(f"[ Node   {other_node}] {other_alias} : ",
                                    screen=False)
                    caller.wait_for(f"hello from {other_label}", screen=False)

        for label, caller, drop, hang_up, node, _, writes_back in running:
            with self.subTest(hang_up=label):
                hang_up()
                self.assertEqual(caller.exit_status(timeout=HANG_LIMIT), 0)
                # DOOR.SYS is written back; DOOR32.SYS never is.
                self.assertEqual(os.stat(drop).st_mtime > OLD, writes_back)
                self.assertTrue(self.dir.exists(f"NOD.{node}"))

    def test_synchronet_socket_is_raw_and_mystic_socket_is_telnet(self):
        # The caller sends IAC WILL ECHO at the prompt: on the cleaned
        # stream the three bytes are three keys (0xFF is no UTF-8, so the
        # caller's 255 and 251 are CP437 characters); on the telnet
        # connection it is negotiation, no key.
        for label, start, keys in (
                ("Synchronet", self.launch.synchronet_socket, 3),
                ("Mystic", self.launch.mystic_socket, 0)):
            with self.subTest(label):
                caller, _, hang_up = start(7)
                caller.join("Ffff")
                caller.send(b"\xff\xfb\x01")
                caller.wait_for(" ".join([PROMPT] * (keys + 1)))
                caller.settle()
                self.assertEqual(caller.raw_text().count(PROMPT), keys + 1)
                caller.command("Q")
                self.assertEqual(caller.exit_status(), 0)

    def test_utf8_switch_for_a_bbs_that_does_not_translate(self):
        # With /UTF8 the box glyphs go out as UTF-8 and no CP437 byte does;
        # a UTF-8 caller's accented letter becomes its one CP437 character
        # in the alias (e with diaeresis, 137), never two stray ones.
        cfg = self.dir.node(8, name="Una Utf")
        caller = Caller(self.dir.path, [cfg, "/FD", "/UTF8"])
        self.addCleanup(caller.kill)
        caller.wait_for("Press")
        caller.press_enter()
        caller.wait_for("Press")
        caller.settle()
        self.assertIn("\u2554".encode("utf-8"), bytes(caller.raw))  # the box
        self.assertNotIn(b"\xc9\xcd", bytes(caller.raw))
        caller.press_enter()
        caller.wait_for("Enter Alias to Use Here")
        caller.send("Zo\u00eb!".encode("utf-8") + b"\r")
        caller.wait_for(b"Other People")
        self.assertIn(b"^-^ Zo\x89! @From@", self.dir.read("NOD.8", binary=True))

    def test_real_door32_files_with_foreign_handles_end_with_a_message(self):
        # DOOR32.SYS files as real BBSes wrote them: those naming a socket
        # this process does not have end at once with a clear message in the
        # sysop log; those naming standard I/O start the session.
        samples = []
        real = fixture("dropfiles-real")
        for folder in sorted(os.listdir(real)):
            full = os.path.join(real, folder)
            if not os.path.isdir(full):
                continue
            for name in os.listdir(full):
                if name.upper() == "DOOR32.SYS":
                    samples.append((folder, os.path.join(full, name)))
        self.assertTrue(samples)
        for folder, path in samples:
            with self.subTest(folder):
                with open(path, "rb") as f:
                    content = f.read()
                lines = content.splitlines()
                handle = int(lines[1])
                drop = self.dir.write(f"{folder}/{os.path.basename(path)}",
                                      content)
                cfg = self.dir.write(f"{folder}/gab.cfg",
                                     f"{drop}\r\nTest BBS\r\nSam\r\nSysop\r\n")
                caller = Caller(self.dir.path, [cfg])
                self.addCleanup(caller.kill)
                if handle > 0:
                    self.assertEqual(caller.exit_status(), 0)
                    log = self.dir.read("GABLINE.LOG")
                    self.assertIn(f"socket handle {handle}", log)
                else:
                    caller.wait_for("Press")
                    caller.signal(signal.SIGHUP)
                    self.assertEqual(caller.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
