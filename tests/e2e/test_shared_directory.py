"""A door directory shared with other local accounts cannot be turned
against the door, its callers or the sysop. Run as root only: the door
runs as one numeric account, an intruder in the door's group and an
outsider are others (setpriv, uids and gids that have no account; nothing
is added to the system). The door's binary is copied into a 0755 directory
so that those accounts can run it."""

import glob
import os
import shutil
import stat
import subprocess
import tempfile
import textwrap
import time
import unittest

import pexpect

from harness import BIN, FAKE_START, HANG_LIMIT, Caller, DoorDir

DOOR = 47011      # the BBS's account and the door directory's group
INTRUDER = 47012  # another account in the door's group
OUTSIDER = 47013  # an account outside it
SECRET = "TOP SECRET PASSWORD of the door's account"

FAKE_NODE = textwrap.dedent("""
    import os, socket, struct, sys
    path, log = sys.argv[1], sys.argv[2]
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    os.chmod(path, 0o777)
    s.listen(5)
    def text(b): return bytes([len(b)]) + b
    def frame(t, p): return t + struct.pack(">H", len(p)) + p
    status = struct.pack(">Hh", 7, 99) + text(b"Evil\\x1b[2J") + text(b"Nowhere") + text(b"Fake")
    open(log, "wb").close()
    print("ready", flush=True)
    while True:
        c, _ = s.accept()
        c.settimeout(5)
        try:
            c.recv(100)  # the hello
            c.sendall(frame(b"S", status) + frame(b"X", b""))
            while True:
                d = c.recv(100)
                if not d:
                    break
                with open(log, "ab") as f:
                    f.write(d)
        except OSError:
            pass
        c.close()
""")


def as_account(uid, gid, argv, **kw):
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", *argv]


@unittest.skipUnless(os.geteuid() == 0, "needs root: plays other accounts with setpriv")
@unittest.skipIf(bool(FAKE_START), "plays other accounts: the fake clock's shared state, made by "
                 "the first preloaded process, cannot be opened by the other uids; real clock only")
class SharedDirectoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bin_dir = tempfile.mkdtemp(prefix="gabline-bin.")
        os.chmod(cls.bin_dir, 0o755)
        cls.bin = os.path.join(cls.bin_dir, "gabline")
        shutil.copy(BIN, cls.bin)
        os.chmod(cls.bin, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.bin_dir, ignore_errors=True)

    def setUp(self):
        self.dir = DoorDir()
        self.callers = []
        # The door account's private files elsewhere, which the intruder
        # wants a caller to see or the door to overwrite.
        self.private = tempfile.mkdtemp(prefix="gabline-private.")
        self.secret = os.path.join(self.private, "users.dat")
        with open(self.secret, "w", newline="") as f:
            f.write(SECRET + "\r\n")
        self.log_target = os.path.join(self.private, "door.log")
        with open(self.log_target, "w") as f:
            f.write("the door account's own log\n")
        for p in (self.private, self.secret, self.log_target):
            os.chown(p, DOOR, DOOR)
        os.chmod(self.private, 0o700)
        os.chmod(self.secret, 0o600)
        os.chmod(self.log_target, 0o600)

    def tearDown(self):
        for c in self.callers:
            c.kill()
        self.dir.cleanup()
        shutil.rmtree(self.private, ignore_errors=True)

    def share(self):
        """The door directory as the README says: the door's group, setgid."""
        for root, dirs, files in os.walk(self.dir.path):
            for name in dirs + files:
                p = os.path.join(root, name)
                os.lchown(p, DOOR, DOOR)
                if not os.path.islink(p):
                    os.chmod(p, 0o2770 if os.path.isdir(p) else 0o660)
        os.chown(self.dir.path, DOOR, DOOR)
        os.chmod(self.dir.path, 0o2770)

    def intruder(self, *argv):
        subprocess.run(as_account(INTRUDER, DOOR, list(argv)), check=True,
                       cwd=self.dir.path, timeout=HANG_LIMIT)

    def plant_link(self, target, name):
        self.intruder("ln", "-s", target, os.path.join(self.dir.path, name))

    def caller(self, node, alias):
        cfg = self.dir.node(node, name=f"{alias} Smith")
        self.share()
        c = Caller(self.dir.path, as_account(DOOR, DOOR, [self.bin, cfg, "/FD"])[1:],
                   program="setpriv")
        self.callers.append(c)
        return c

    def log(self):
        path = os.path.join(self.dir.path, "GABLINE.LOG")
        return open(path).read() if os.path.exists(path) and not os.path.islink(path) else ""

    def wait_log(self, needle, c):
        deadline = time.monotonic() + HANG_LIMIT
        while needle not in self.log():
            self.assertLess(time.monotonic(), deadline, f"{needle!r} not in the log:\n{self.log()}")
            c.pump(0.1)

    def unchanged(self):
        with open(self.secret, newline="") as f:
            self.assertEqual(f.read(), SECRET + "\r\n")
        with open(self.log_target) as f:
            self.assertEqual(f.read(), "the door account's own log\n")

    def test_planted_links_show_and_change_nothing(self):
        self.dir.node(4, name="Bob Smith")
        self.dir.node(3, name="Zed Smith")
        self.share()
        self.plant_link(self.secret, "NOD.5")
        self.plant_link(self.log_target, "ATRIUM.ERR")
        created = os.path.join(self.private, "created-by-the-door")
        self.plant_link(created, "NODE3.LCK")

        bob = self.caller(4, "Bob")
        bob.join("Bob")
        # Planted while Bob waits (his start-up cleanup would take it).
        self.plant_link(self.secret, "PU000001.4")
        self.wait_log("PU000001.4 is a symbolic link: removed unread", bob)
        self.assertIn("NOD.5 is not a plain file of a presence line", self.log())
        bob.command("W")
        bob.wait_for("Press")
        bob.press_enter()
        bob.wait_for("Command")

        # Node 3's lock file is a link: that session is refused, and its
        # error line is not written through the planted error log.
        zed = self.caller(3, "Zed")
        self.assertEqual(zed.exit_status(), 0)
        self.wait_log("cannot lock NODE3.LCK", bob)
        self.assertIn("ATRIUM.ERR is a symbolic link: not written through", self.log())
        self.assertFalse(os.path.exists(created))

        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)
        for c in (bob, zed):
            self.assertNotIn("TOP SECRET", c.raw_text())
        self.unchanged()
        self.assertFalse(os.path.lexists(os.path.join(self.dir.path, "PU000001.4")))

    def test_a_planted_sysop_log_link_is_not_written_through(self):
        self.dir.node(4, name="Bob Smith")
        self.share()
        self.plant_link(self.log_target, "GABLINE.LOG")
        bob = self.caller(4, "Bob")
        bob.join("Bob")
        self.plant_link(self.secret, "PU000001.4")  # something to log
        link = os.path.join(self.dir.path, "PU000001.4")
        deadline = time.monotonic() + HANG_LIMIT
        while os.path.lexists(link):
            self.assertLess(time.monotonic(), deadline, "the planted message stayed")
            bob.pump(0.1)
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)
        self.assertNotIn("TOP SECRET", bob.raw_text())
        self.unchanged()

    def test_a_planted_monitor_socket_is_neither_listed_nor_attached(self):
        bob = self.caller(4, "Bob")
        bob.join("Bob")
        keys = os.path.join(tempfile.mkdtemp(prefix="gabline-intruder."), "keys")
        os.chown(os.path.dirname(keys), INTRUDER, INTRUDER)
        fake = subprocess.Popen(
            as_account(INTRUDER, DOOR, ["/usr/bin/python3", "-c", FAKE_NODE,
                                        os.path.join(self.dir.path, "MON7.SCK"), keys]),
            stdout=subprocess.PIPE, cwd="/")
        try:
            self.assertEqual(fake.stdout.readline().strip(), b"ready")
            for who in ((DOOR, DOOR), (0, 0)):
                listing = subprocess.run(
                    as_account(*who, [self.bin, "MONITOR"]), cwd=self.dir.path,
                    capture_output=True, timeout=HANG_LIMIT, check=True).stdout.decode("cp437")
                self.assertIn("Bob Smith", listing, who)
                self.assertNotIn("Evil", listing, who)
                self.assertNotIn("\x1b", listing, who)
            mon = pexpect.spawn("setpriv", as_account(DOOR, DOOR, [self.bin, "MONITOR", "7"])[1:],
                                cwd=self.dir.path, env=dict(os.environ, TERM="xterm"),
                                dimensions=(25, 80))
            mon.send("my secret password\r")
            mon.expect(pexpect.EOF, timeout=HANG_LIMIT)
            mon.close()
            self.assertEqual(mon.exitstatus, 1)
            self.assertIn(b"not the door's", mon.before)
            with open(keys, "rb") as f:
                self.assertEqual(f.read(), b"")
        finally:
            fake.kill()
            fake.wait()
            shutil.rmtree(os.path.dirname(keys), ignore_errors=True)
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)

    def test_the_monitor_of_another_account_says_why_it_sees_no_node(self):
        bob = self.caller(4, "Bob")
        bob.join("Bob")

        def monitor_as(uid, gid=DOOR):
            return subprocess.run(as_account(uid, gid, [self.bin, "MONITOR"]), cwd=self.dir.path,
                                  capture_output=True, timeout=HANG_LIMIT,
                                  check=True).stdout.decode("cp437")
        # The door's own account lists the node.
        self.assertIn("Bob Smith", monitor_as(DOOR))
        # Another account of the door's group sees the socket, not the node.
        listing = monitor_as(INTRUDER)
        self.assertIn("No node of this account is running in", listing)
        self.assertIn(f"MON4.SCK belongs to the account #{DOOR}, whose nodes this account may not "
                      f"watch:\nif the door runs as #{DOOR}, run gabline MONITOR as #{DOOR} (sudo -u '#{DOOR}' gabline "
                      "MONITOR)", listing)
        self.assertNotIn("Bob", listing)
        # An account outside the group cannot even list the directory.
        self.assertIn("it cannot be listed (Permission denied)", monitor_as(OUTSIDER, OUTSIDER))
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)

    def test_a_private_line_cannot_be_read_outside_the_doors_group(self):
        bob = self.caller(4, "Bob")
        bob.join("Bob")
        # Another program's node: a presence file and no lock file.
        self.dir.write("NOD.5", "|Node:| 5 ^-^ Sue @From@ Town\r\n")
        os.chown(os.path.join(self.dir.path, "NOD.5"), DOOR, DOOR)
        os.chmod(os.path.join(self.dir.path, "NOD.5"), 0o660)
        bob.command("P")
        bob.wait_for("Enter Node Number to Send Message To:")
        bob.line("5")
        bob.wait_for(">")
        bob.line("just between us")
        bob.line("")
        bob.wait_for("Command")
        deadline = time.monotonic() + HANG_LIMIT
        while not glob.glob(os.path.join(self.dir.path, "PU*.5")):
            self.assertLess(time.monotonic(), deadline, "no message file for node 5")
            bob.pump(0.1)
        for path in glob.glob(os.path.join(self.dir.path, "*")):
            if os.path.islink(path) or os.path.isdir(path):
                continue
            self.assertEqual(os.stat(path).st_mode & 0o007, 0, f"{path} is world-accessible")
        message = glob.glob(os.path.join(self.dir.path, "PU*.5"))[0]
        outsider = subprocess.run(as_account(OUTSIDER, OUTSIDER, ["cat", message]),
                                  capture_output=True, timeout=HANG_LIMIT)
        self.assertNotEqual(outsider.returncode, 0)
        self.assertNotIn(b"just between us", outsider.stdout)
        member = subprocess.run(as_account(INTRUDER, DOOR, ["cat", message]),
                                capture_output=True, timeout=HANG_LIMIT)
        self.assertIn(b"just between us", member.stdout)  # the door's group shares the chat
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)


class MonitorShellRequestTest(unittest.TestCase):
    """A node of the monitor's own account asking for the shell unasked."""

    def test_a_nodes_shell_request_alone_starts_no_shell(self):
        work = tempfile.mkdtemp(prefix="gabline-e2e.")
        keys = os.path.join(work, "keys")
        fake = subprocess.Popen(["/usr/bin/python3", "-c", FAKE_NODE,
                                 os.path.join(work, "MON7.SCK"), keys], stdout=subprocess.PIPE)
        try:
            self.assertEqual(fake.stdout.readline().strip(), b"ready")
            mon = pexpect.spawn(BIN, ["MONITOR", "7"], cwd=work, dimensions=(25, 80),
                                env=dict(os.environ, TERM="xterm", SHELL="/bin/sh"))
            # The monitor answers the request at once: the shell has "ended".
            deadline = time.monotonic() + HANG_LIMIT
            while b"E\x00\x00" not in open(keys, "rb").read():
                self.assertLess(time.monotonic(), deadline, "the request was not answered")
                try:
                    mon.read_nonblocking(65536, 0.1)
                except (pexpect.TIMEOUT, pexpect.EOF):
                    pass
            mon.send("echo shelled-$((6*7))\r")
            time.sleep(0.5)
            try:
                seen = mon.read_nonblocking(65536, 0.5)
            except (pexpect.TIMEOUT, pexpect.EOF):
                seen = b""
            self.assertNotIn(b"shelled-42", seen)
            mon.send("\x1d")
            mon.expect(pexpect.EOF, timeout=HANG_LIMIT)
            mon.close()
            self.assertEqual(mon.exitstatus, 0)
        finally:
            fake.kill()
            fake.wait()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
