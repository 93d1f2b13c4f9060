"""The sysop's view of the room (`gabline MONITOR` in a terminal) and
`gabline STATUS`: four callers doing four things and a bridge linked to a
real ngircd, watched on an 80x25 and an 80x50 screen read through pyte; the
view's keys acting on the right node; the JSON parsed by python's json; and,
as root, the facts another account gets and the files a ban made as root
leaves to the door's account."""

import json
import os
import signal
import subprocess
import time
import unittest

import pexpect
import pyte

from harness import (BIN, FAKE_START, HANG_LIMIT, Caller, CopiedBinary, DoorDir, DoorTestCase,
                     door_sys, fd_caller)
from irc_support import NGIRCD, BridgeProcess, IrcClient, IrcServer, bridge_ini, wait_until

F10 = "\x1b[21~"
CTRL_RBRACKET = "\x1d"
SETTINGS = "[gabline]\r\nRecentLines=15\r\n"


def quiet_door_sys(node, **kw):
    """A DOOR.SYS whose local display is off (a headless node)."""
    lines = door_sys(node, **kw).split("\r\n")
    lines[5] = "N"
    return "\r\n".join(lines)


class RoomScreen:
    """`gabline MONITOR` on a pseudo terminal of `rows` x 80, read through pyte."""

    def __init__(self, door_dir, rows, argv=None, program=None):
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", SHELL="/bin/sh")
        self.rows = rows
        self.screen = pyte.Screen(80, rows)
        self.stream = pyte.Stream(self.screen)
        self.proc = pexpect.spawn(program or BIN, argv or ["MONITOR"], cwd=door_dir, env=env,
                                  dimensions=(rows, 80), encoding="utf-8",
                                  codec_errors="replace")

    def pump(self, timeout=0.05):
        try:
            self.stream.feed(self.proc.read_nonblocking(65536, timeout))
            return True
        except (pexpect.TIMEOUT, pexpect.EOF):
            return False

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def node_row(self, node):
        for line in self.screen.display:
            if line.startswith(f"{node:>4} "):
                return line
        return None

    def bridge_rows(self, node):
        lines = self.screen.display
        for i, line in enumerate(lines):
            if line.startswith(f"Br{node} "):
                return line + "\n" + (lines[i + 1] if i + 1 < len(lines) else "")
        return ""

    def wait_for(self, test, what, timeout=HANG_LIMIT):
        """Waits until test() holds; returns the seconds it took."""
        start = time.monotonic()
        while not test():
            if time.monotonic() - start > timeout:
                raise AssertionError(f"view {self.rows} rows: timed out waiting for {what}; "
                                     f"screen:\n{self.text()}")
            self.pump()
        return time.monotonic() - start

    def wait_row(self, node, needle, timeout=HANG_LIMIT):
        return self.wait_for(lambda: needle in (self.node_row(node) or ""),
                             f"{needle!r} on node {node}'s row", timeout)

    def send(self, keys):
        self.proc.send(keys)

    def close(self):
        if self.proc.isalive():
            self.proc.kill(signal.SIGKILL)
        self.proc.close(force=True)


def status_json(door_dir, *extra, program=None, argv_prefix=()):
    done = subprocess.run([*argv_prefix, program or BIN, "STATUS", "--json", *extra],
                          cwd=door_dir, capture_output=True, timeout=HANG_LIMIT)
    assert done.returncode == 0, done.stderr.decode()
    return json.loads(done.stdout.decode("utf-8"))


def by_node(status):
    return {n["node"]: n for n in status["nodes"]}


@unittest.skipIf(NGIRCD is None, "ngircd is not installed: the bridge's row needs it")
class RoomViewTest(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.dir.write("GABLINE.INI", SETTINGS)
        self.callers = {}
        self.others = []
        self.irc = IrcServer("irc.test").start()
        self.alice = IrcClient(self.irc.port, "alice")
        self.bridge = BridgeProcess(self.dir, bridge_ini(self.irc.port, "testbbs", 50, "Test BBS"))
        self.bridge.wait_log("Joined #gabline")

    def tearDown(self):
        for c in list(self.callers.values()) + self.others:
            c.kill() if hasattr(c, "kill") else c.close()
        self.alice.close()
        self.bridge.stop()
        self.irc.cleanup()
        self.dir.cleanup()

    def caller(self, node, name, alias):
        c = fd_caller(self.dir, self.dir.node(node, dropfile=quiet_door_sys(node, name=name)))
        c.join(alias)
        self.callers[node] = c
        return c

    def view(self, rows):
        v = RoomScreen(self.dir.path, rows)
        self.others.append(v)
        return v

    def log(self):
        return self.dir.read("GABLINE.LOG")

    def test_every_state_the_bridge_and_the_keys(self):
        ann = self.caller(1, "Ann Idle", "Ann")
        ben = self.caller(2, "Ben Typing", "Ben")
        cat = self.caller(3, "Cat Reading", "Cat")
        dan = self.caller(4, "Dan Chat", "Dan")
        views = [self.view(25), self.view(50)]
        for v in views:
            for node, alias, name in ((1, "Ann", "Ann Idle"), (2, "Ben", "Ben Typing"),
                                      (3, "Cat", "Cat Reading"), (4, "Dan", "Dan Chat")):
                v.wait_row(node, name)
                v.wait_row(node, alias)
                v.wait_row(node, "at the prompt")
            row = v.node_row(1)
            self.assertIn("std I/O", row)
            self.assertIn("ANSI/437", row)
            v.wait_for(lambda: "linked since" in v.bridge_rows(50), "the bridge linked")
            v.wait_for(lambda: "alice" in v.bridge_rows(50), "alice in the channel")
            self.assertIn("127.0.0.1:", v.bridge_rows(50))

        # S: one line to the whole room as the sysop, once on every node,
        # kept for late joiners, and through the bridge to the channel.
        small = views[0]
        small.send("s")
        small.wait_for(lambda: "Say to the room" in small.text(), "the say prompt")
        small.send("The chat closes at ten.\r")
        for c in (ann, ben, cat, dan):
            c.wait_for("[Sysop] The chat closes at ten.")
        self.alice.wait_message("<Sysop@Test BBS> The chat closes at ten.")
        for c in (ann, ben, cat, dan):
            c.settle(0.2)
            self.assertEqual(c.raw_text().count("The chat closes at ten."), 1)
        self.assertIn("}[}~Sysop~}]} The chat closes at ten.", self.dir.read("RECENT.DAT"))

        # The four states, each seen on both screens: how long after the
        # caller's key (the figure is printed; the suite times nothing).
        took = {}

        def seen(name, node, needle):
            start = time.monotonic()
            for v in views:
                v.wait_row(node, needle)
            took[name] = round(time.monotonic() - start, 3)

        ben.command("E")
        seen("typing", 2, "typing public")
        ben.wait_for(">")
        cat.command("H")
        seen("reading", 3, "reading screen")
        # The big view attaches to node 4 (its number and Enter), opens the
        # sysop chat and comes back with Ctrl-]: the chat goes on.
        big = views[1]
        big.send("4\r")
        big.wait_for(lambda: "HOME=Help" in big.text(), "node 4's own screen")
        big.send(F10)
        dan.wait_for("Sysop CHAT active at")
        big.send(CTRL_RBRACKET)
        seen("sysop chat", 4, "in sysop chat")
        for v in views:
            v.wait_row(1, "at the prompt")
            self.assertIn("Back from node 4.", big.text())
        print(f"\n  the view's rows followed the callers' keys within {took} s")

        # STATUS --json says what the view shows.
        status = status_json(self.dir.path)
        self.assertEqual(status["version"], 1)
        self.assertFalse(status["partial"])
        nodes = by_node(status)
        self.assertEqual({n: nodes[n]["activity"] for n in (1, 2, 3, 4)},
                         {1: "prompt", 2: "public", 3: "reading", 4: "sysop_chat"})
        self.assertEqual(nodes[3]["name"], "Cat Reading")
        self.assertEqual(nodes[3]["alias"], "Cat")
        self.assertEqual(nodes[1]["line"], "stdio")
        self.assertEqual(nodes[1]["charset"], "cp437")
        self.assertTrue(nodes[1]["ansi"])
        bridge = status["bridges"][0]
        self.assertEqual((bridge["node"], bridge["channel"], bridge["linked"]), (50, "#gabline", True))
        self.assertIn("alice", bridge["names"])
        self.assertIn("The chat closes at ten.", " ".join(status["recent"]))
        public = status_json(self.dir.path, "--public")
        self.assertNotIn("Cat Reading", json.dumps(public))
        self.assertTrue(all("name" not in n and "minutes_left" not in n for n in public["nodes"]))

        # + and - on node 2: five minutes more, then five less.
        left = nodes[2]["minutes_left"]
        small.send("2")
        small.wait_for(lambda: "Ben Typing" in small.text(), "node 2 chosen")
        small.send("+")
        wait_until(lambda: by_node(status_json(self.dir.path))[2]["minutes_left"] >= left + 4,
                   "five more minutes on node 2")
        small.send("-")
        wait_until(lambda: by_node(status_json(self.dir.path))[2]["minutes_left"] <= left,
                   "five minutes less on node 2")

        # Stopping the IRC server turns the bridge's row to down, with why.
        self.irc.stop()
        for v in views:
            v.wait_for(lambda: "DOWN since" in v.bridge_rows(50) and "why:" in v.bridge_rows(50),
                       "the bridge down with its reason")
        down = status_json(self.dir.path)["bridges"][0]
        self.assertFalse(down["linked"])
        self.assertTrue(down["reason"])

        # K sends the caller idling at the prompt back, after a yes.
        small.send("1")
        small.send("k")
        small.wait_for(lambda: "Send Ann (node 1) back to the BBS? (Y/N)" in small.text(),
                       "the question")
        small.send("y")
        self.assertEqual(ann.exit_status(), 0)
        self.assertIn("Thank you for using", ann.raw_text())
        for v in views:
            v.wait_for(lambda: v.node_row(1) is None, "node 1's row gone")

        # B bans the caller reading the help: both names in the list the view
        # made, GABLINE.INI names it (its other line kept), the caller told.
        small.send("3")
        small.send("b")
        small.wait_for(lambda: "Ban Cat (node 3)" in small.text(), "the ban's question")
        small.send("y")
        cat.wait_for("Sorry, the chat is closed to you.")
        self.assertEqual(cat.exit_status(), 0)
        banned = self.dir.read("BANNED.TXT")
        self.assertIn("\nCat Reading\nCat\n", banned)
        self.assertEqual(self.dir.read("GABLINE.INI"),
                         "[gabline]\r\nBannedNames=BANNED.TXT\r\nRecentLines=15\r\n")

        log = self.log()
        for needle in ("Node 0: Sysop's view: said to the room: The chat closes at ten.",
                       "Sysop's view: 5 more minutes: node 2 (Ben Typing, alias Ben)",
                       "Sysop's view: 5 minutes less: node 2 (Ben Typing, alias Ben)",
                       "Sysop's view: attached to node 4 (Dan Chat, alias Dan)",
                       "Sysop's view: sent back to the BBS: node 1 (Ann Idle, alias Ann)",
                       "Sysop's view: banned node 3 (Cat Reading, alias Cat): Cat Reading, Cat "
                       "added to",
                       "Sysop's view: sent back as banned: node 3 (Cat Reading, alias Cat)"):
            self.assertIn(needle, log)
        # Q leaves the view.
        small.send("q")
        small.proc.expect(pexpect.EOF, timeout=HANG_LIMIT)


class StatusTest(DoorTestCase):
    def test_text_and_json_from_files_other_programs_wrote(self):
        # A caller whose drop-file name has a CP437 letter, and a presence
        # file another program wrote with escape codes in its alias.
        drop = quiet_door_sys(2, name="Zo\x82 Smith").encode("latin-1")  # CP437 bytes
        c = fd_caller(self.dir, self.dir.node(2, dropfile=drop))
        c.join("Zoe")
        self.callers.append(c)
        self.dir.write("NOD.7", b"|Node:| 7 ^-^ Ev\x1b[2Jil @From@ \x1b]0;x\x07There\r\n")
        text = subprocess.run([BIN, "STATUS"], cwd=self.dir.path, capture_output=True,
                              timeout=HANG_LIMIT)
        self.assertEqual(text.returncode, 0)
        out = text.stdout.decode("utf-8")
        self.assertRegex(out, r"\n\s+2 Zoé Smith\s+Zoe\s+at the prompt")
        self.assertNotIn("\x1b", out)
        self.assertNotIn("\x07", out)
        status = status_json(self.dir.path)
        self.assertEqual(by_node(status)[2]["name"], "Zoé Smith")
        self.assertGreaterEqual(by_node(status)[2]["idle_seconds"], 0)
        # No session behind node 7's file (no socket): it is nobody's row.
        self.assertNotIn(7, by_node(status))

    def test_words_it_does_not_know_give_the_usage_and_exit_2(self):
        done = subprocess.run([BIN, "STATUS", "--bogus"], cwd=self.dir.path,
                              capture_output=True, timeout=HANG_LIMIT)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"Usage: gabline STATUS [--json] [--public]", done.stderr)


DOOR = 47021   # the door's account and the door directory's group
WEB = 47022    # a web server's account in the door's group
OUTSIDER = 47023


def as_account(uid, gid, argv):
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", *argv]


@unittest.skipUnless(os.geteuid() == 0, "needs root: plays other accounts with setpriv")
@unittest.skipIf(bool(FAKE_START), "plays other accounts: the fake clock's shared state cannot be "
                 "opened by the other uids; real clock only")
class OtherAccountsTest(CopiedBinary, unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir()
        self.dir.write("GABLINE.INI", SETTINGS)
        self.callers = []
        self.others = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        for v in self.others:
            v.close()
        self.dir.cleanup()

    def share(self):
        """The door directory as the README says: the door's group, setgid."""
        for root, dirs, files in os.walk(self.dir.path):
            for name in dirs + files:
                p = os.path.join(root, name)
                os.lchown(p, DOOR, DOOR)
                os.chmod(p, 0o2770 if os.path.isdir(p) else 0o660)
        os.chown(self.dir.path, DOOR, DOOR)
        os.chmod(self.dir.path, 0o2770)

    def door_caller(self, node, name, alias):
        cfg = self.dir.node(node, dropfile=quiet_door_sys(node, name=name))
        self.share()
        c = Caller(self.dir.path, as_account(DOOR, DOOR, [self.bin, cfg, "/FD"])[1:],
                   program="setpriv")
        self.callers.append(c)
        c.join(alias)
        return c

    def status(self, uid, gid, *extra):
        return subprocess.run(as_account(uid, gid, [self.bin, "STATUS", *extra]),
                              cwd=self.dir.path, capture_output=True, timeout=HANG_LIMIT)

    def test_another_account_gets_the_presence_files_marked_partial(self):
        self.door_caller(3, "Bob Smith", "Bob")
        self.door_caller(6, "Sue Jones", "Sue")
        done = self.status(WEB, DOOR, "--json")
        self.assertEqual(done.returncode, 0, done.stderr)
        status = json.loads(done.stdout)
        self.assertTrue(status["partial"])
        nodes = by_node(status)
        self.assertEqual({n: (v["alias"], v["live"]) for n, v in nodes.items()},
                         {3: ("Bob", False), 6: ("Sue", False)})
        self.assertNotIn("Bob Smith", done.stdout.decode())
        text = self.status(WEB, DOOR)
        self.assertEqual(text.returncode, 0)
        self.assertIn("Partial:", text.stdout.decode())
        # The door's own account gets the whole facts.
        whole = json.loads(self.status(DOOR, DOOR, "--json").stdout)
        self.assertFalse(whole["partial"])
        self.assertEqual(by_node(whole)[3]["name"], "Bob Smith")

    def test_an_account_that_cannot_read_the_directory_gets_the_reason_and_exit_1(self):
        self.door_caller(3, "Bob Smith", "Bob")
        done = self.status(OUTSIDER, OUTSIDER, "--json")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"")
        self.assertIn(b"cannot be read: Permission denied", done.stderr)

    def test_a_ban_made_as_root_leaves_the_files_to_the_doors_account(self):
        bob = self.door_caller(3, "Bob Smith", "Bob")
        v = RoomScreen(self.dir.path, 25, program=self.bin)
        self.others.append(v)
        v.wait_row(3, "at the prompt")
        v.send("b")
        v.wait_for(lambda: "Ban Bob (node 3)" in v.text(), "the ban's question")
        v.send("y")
        bob.wait_for("Sorry, the chat is closed to you.")
        self.assertEqual(bob.exit_status(), 0)
        for name in ("BANNED.TXT", "GABLINE.INI"):
            st = os.stat(os.path.join(self.dir.path, name))
            self.assertEqual((st.st_uid, st.st_gid), (DOOR, DOOR), name)
        self.assertIn("BannedNames=BANNED.TXT", self.dir.read("GABLINE.INI"))
        # The door's account reads the list at its next start: turned away.
        again = self.door_caller_raw(3)
        again.wait_for("Sorry, the chat is closed to you.")

    def door_caller_raw(self, node):
        cfg = os.path.join(self.dir.path, f"node{node}", "gab.cfg")
        c = Caller(self.dir.path, as_account(DOOR, DOOR, [self.bin, cfg, "/FD"])[1:],
                   program="setpriv")
        self.callers.append(c)
        return c


if __name__ == "__main__":
    unittest.main()
