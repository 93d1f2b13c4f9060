"""A door directory shared with other local accounts cannot be turned
against the door, its callers or the sysop: planted links, sockets and
write-back copies, a lock held for ever, the sysop's files linked to
private ones. Run as root only: the door runs as one numeric account, an
intruder in the door's group and an outsider are others (setpriv, uids and
gids that have no account; nothing is added to the system). The door's
binary is copied into a 0755 directory so that those accounts can run it."""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import textwrap
import time
import unittest

import pexpect

from harness import BIN, FAKE_START, HANG_LIMIT, Caller, CopiedBinary, DoorDir, door_sys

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


# Takes the whole-file lock of argv[1] (fcntl, as any program would) and
# keeps it until killed.
HOLD_LOCK = textwrap.dedent("""
    import fcntl, os, sys, time
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o660)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(3600)
""")


def as_account(uid, gid, argv, **kw):
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", *argv]


def needs_other_accounts(case):
    """Skips a case of OtherAccountsCase where it cannot run."""
    case = unittest.skipUnless(os.geteuid() == 0, "needs root: plays other accounts with "
                               "setpriv")(case)
    return unittest.skipIf(bool(FAKE_START), "plays other accounts: the fake clock's shared "
                           "state, made by the first preloaded process, cannot be opened by the "
                           "other uids; real clock only")(case)


class OtherAccountsCase(CopiedBinary, unittest.TestCase):
    """A door directory shared by the door's account and an intruder of its
    group, with the door account's private files elsewhere: the helpers of
    the tests that play other accounts (see needs_other_accounts)."""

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
        return self.door_caller(cfg)

    def door_caller(self, cfg):
        """The door as its account on `cfg`, the directory left as it is
        (what the intruder planted keeps its owner)."""
        c = Caller(self.dir.path, as_account(DOOR, DOOR, [self.bin, cfg, "/FD"])[1:],
                   program="setpriv")
        self.callers.append(c)
        return c

    def intruder_writes(self, relative, text, mode=0o660):
        path = os.path.join(self.dir.path, relative)
        self.intruder("/usr/bin/python3", "-c",
                      "import os, sys; open(sys.argv[1], 'w', newline='').write(sys.argv[2]); "
                      "os.chmod(sys.argv[1], int(sys.argv[3], 8))", path, text, oct(mode))
        return path

    def private_file(self, name, text):
        """A file of the door's account that only it may read."""
        path = os.path.join(self.private, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        os.chown(path, DOOR, DOOR)
        os.chmod(path, 0o600)
        return path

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


@needs_other_accounts
class SharedDirectoryTest(OtherAccountsCase):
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


    def test_a_held_rotation_lock_costs_a_moment_a_line_and_a_hang_up_still_ends_the_node(self):
        # A log past its size and a key the door does not know: a line at
        # every start, and each line asks for the rotation.
        self.dir.write("GABLINE.INI", "[gabline]\r\nLogMaxKB=1\r\nColour=blue\r\n")
        self.dir.write("GABLINE.LOG", "an old line\n" * 200)
        self.dir.write("LOGROT.LCK", "")  # the nodes' lock file, as any rotation left it
        cfg = self.dir.node(4, name="Bob Smith")
        self.share()
        holder = subprocess.Popen(
            as_account(INTRUDER, DOOR, ["/usr/bin/python3", "-c", HOLD_LOCK,
                                        os.path.join(self.dir.path, "LOGROT.LCK")]),
            stdout=subprocess.PIPE, cwd="/")
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        bob = self.door_caller(cfg)
        bob.wait_for("Press")  # the first screen
        self.wait_log("LOGROT.LCK was held by another process for 50 ms: the rotation is "
                      "left to a later line", bob)
        self.assertIn("unknown key Colour in [gabline]", self.log())
        self.assertFalse(os.path.exists(os.path.join(self.dir.path, "GABLINE.OLD")))
        hung_up = time.monotonic()
        bob.signal(signal.SIGHUP)
        deadline = hung_up + HANG_LIMIT
        while bob.proc.isalive():
            self.assertLess(time.monotonic(), deadline, "SIGHUP did not end the node")
            bob.pump(0.01)
        self.assertLess(time.monotonic() - hung_up, 1.0)
        self.assertEqual(bob.exit_status(), 0)
        self.assertGreater(os.path.getmtime(os.path.join(self.dir.path, "node4", "DOOR.SYS")),
                           hung_up - 1, "no write-back")

    def test_a_planted_write_back_copy_is_removed_not_put_back(self):
        cfg = self.dir.node(4, name="Bob Smith")
        drop = os.path.join(self.dir.path, "node4", "DOOR.SYS")
        with open(drop, newline="") as f:
            fresh = f.read()
        self.share()
        # Shaped so that the drop file the BBS just wrote looks half
        # rewritten: "old" is the intruder's own drop file (the sysop's
        # name, security 255), "new" the BBS's file and one byte more.
        forged = door_sys(4, name="Sam Sysop", security=255)
        copy = f"{len(forged)} {len(fresh) + 1}\n{forged}{fresh}x"
        planted = self.intruder_writes("node4/~BDOOR.SYS", copy)
        bob = self.door_caller(cfg)
        bob.join("Bob")
        self.assertIn("~BDOOR.SYS beside drop file " + drop + " is not the door's own copy",
                      self.log())
        self.assertFalse(os.path.lexists(planted))
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)
        with open(drop, newline="") as f:
            written = f.read()
        self.assertIn("Bob Smith", written)
        self.assertNotIn("Sam Sysop", written)

    def test_a_linked_settings_file_is_not_read_and_its_lines_stay_out_of_the_log(self):
        # Read as settings, its value would be named in the group's log.
        private = self.private_file("door.ini", f"[gabline]\r\nLogMaxKB={SECRET}\r\n")
        cfg = self.dir.node(4, name="Bob Smith")
        self.share()
        self.plant_link(private, "GABLINE.INI")
        bob = self.door_caller(cfg)
        bob.join("Bob")
        self.assertIn("GABLINE.INI cannot be read (it is a link another account made); the "
                      "door's own settings are used", self.log())
        self.assertNotIn("TOP SECRET", self.log())
        bob.command("Q")
        self.assertEqual(bob.exit_status(), 0)

    def test_linked_name_lists_are_not_read_so_ban_and_mask_tell_nothing(self):
        # Read as the lists, the ban and the mask would answer for its words.
        private = self.private_file("words.txt", "Sue\r\nhunter2\r\n")
        self.dir.write("GABLINE.INI",
                       "[gabline]\r\nBannedNames=names.txt\r\nMaskedWords=words.txt\r\n")
        sue_cfg = self.dir.node(3, name="Sue Smith")
        bob_cfg = self.dir.node(4, name="Bob Smith")
        self.share()
        self.plant_link(private, "names.txt")
        self.plant_link(private, "words.txt")
        sue = self.door_caller(sue_cfg)
        sue.join("Sue")  # not turned away
        bob = self.door_caller(bob_cfg)
        bob.join("Bob")
        bob.command("E")
        bob.wait_for(">")
        bob.line("hunter2 is the word")
        bob.line("")
        sue.wait_for("hunter2 is the word")  # not starred
        log = self.log()
        for key, without in (("BannedNames", "names.txt"), ("MaskedWords", "words.txt")):
            self.assertIn(f"{key} file ./{without} cannot be read (it is a link another "
                          "account made)", log)
        for c in (sue, bob):
            c.command("Q")
            self.assertEqual(c.exit_status(), 0)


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
