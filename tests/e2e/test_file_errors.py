"""File errors a sysop meets when the door's account may not touch a file,
each told in the sysop log with the file, the operation and the reason; and
a door directory the account may not write, told to the system log.

The door runs as a numeric uid and gid that have no account (setpriv; nothing
is added to the system), from a copy of the binary in a 0755 directory. Needs
root; the system-log case runs in a private mount namespace with the test's
own socket bound over /dev/log, never the machine's log."""

import os
import pwd
import shutil
import socket
import stat
import subprocess
import tempfile
import unittest

from harness import BIN, HANG_LIMIT, door_sys

# The first free pair of ids from here: no account has them.
def free_id(start):
    taken = {p.pw_uid for p in pwd.getpwall()} | {p.pw_gid for p in pwd.getpwall()}
    n = start
    while n in taken:
        n += 1
    return n


UID = free_id(54321)
GID = UID
NEEDS = ("setpriv", "unshare", "mount")


@unittest.skipUnless(os.geteuid() == 0, "needs root: runs the door as a uid without an account")
@unittest.skipUnless(all(shutil.which(p) for p in NEEDS), "needs setpriv, unshare and mount")
class FileErrorsTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="gabline-perm.")
        os.chmod(self.top, 0o755)
        bindir = os.path.join(self.top, "bin")
        os.mkdir(bindir, 0o755)
        self.bin = shutil.copy(BIN, os.path.join(bindir, "gabline"))
        os.chmod(self.bin, 0o755)
        # The door directory belongs to the door's account, as on a BBS.
        self.door_dir = self.mkdir("doors", owner=UID)

    def tearDown(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def mkdir(self, relative, mode=0o755, owner=0):
        path = os.path.join(self.top, relative)
        os.makedirs(path, exist_ok=True)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    def write(self, path, text, owner=0, mode=0o644):
        with open(path, "w", newline="") as f:
            f.write(text)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    def config(self, drop_line):
        return self.write(os.path.join(self.door_dir, "gab.cfg"),
                          f"{drop_line}\r\nTest BBS\r\nSam\r\nSysop\r\n", owner=UID)

    def drop_file(self, relative_dir, node=1, mode=0o755):
        d = self.mkdir(relative_dir, mode=0o755)
        path = self.write(os.path.join(d, "DOOR.SYS"), door_sys(node), owner=UID)
        os.chmod(d, mode)
        return path

    def as_door_account(self, cfg, env=None, wrap=()):
        run_env = dict(os.environ)
        run_env.pop("SBBSNODE", None)
        if env:
            run_env.update(env)
        # On the test clock only the door is preloaded, after setpriv: a
        # faked root process would leave libfaketime's shared state where
        # the door's account may not open it.
        preload = run_env.pop("LD_PRELOAD", None)
        door = ["env", f"LD_PRELOAD={preload}", self.bin] if preload else [self.bin]
        command = [*wrap, "setpriv", f"--reuid={UID}", f"--regid={GID}", "--clear-groups",
                   *door, cfg, "/FD"]
        return subprocess.run(command, cwd=self.door_dir, env=run_env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=HANG_LIMIT)

    def sysop_log(self):
        path = os.path.join(self.door_dir, "GABLINE.LOG")
        return open(path).read() if os.path.exists(path) else ""

    def error_log(self):
        return open(os.path.join(self.door_dir, "ATRIUM.ERR"), newline="").read()

    def test_a_lock_file_owned_by_another_uid(self):
        cfg = self.config(self.drop_file("bbs/node1"))
        self.write(os.path.join(self.door_dir, "NODE1.LCK"), "", owner=0, mode=0o600)
        self.assertEqual(self.as_door_account(cfg).returncode, 0)
        log = self.sysop_log()
        self.assertIn(f"cannot lock NODE1.LCK in {self.door_dir}: Permission denied\n", log)
        self.assertIn("ERROR # 70 in Line 130: Permission denied", log)
        self.assertRegex(self.error_log(), r"^Portico: ERROR #  70  in Line 130  ON ")

    def test_a_drop_file_behind_a_directory_the_account_may_not_enter(self):
        drop = self.drop_file("bbs/node1", mode=0o700)  # root's, closed to others
        cfg = self.config(drop)
        self.assertEqual(self.as_door_account(cfg).returncode, 0)
        log = self.sysop_log()
        node_dir = os.path.dirname(drop)
        self.assertIn(f"cannot open DOOR.SYS in {node_dir}: Permission denied "
                      "(the directory cannot be entered)\n", log)
        self.assertNotIn("File not found", log)
        # The error log's line is the design's, byte for byte.
        self.assertRegex(self.error_log(),
                         r"^Portico: ERROR #  53  in Line \d+  ON \d\d-\d\d-\d{4} AT "
                         r"\d\d:\d\d:\d\d\r\n$")

    def test_an_unset_token_variable(self):
        cfg = self.config("%SBBSNODE%DOOR.SYS")
        self.assertEqual(self.as_door_account(cfg).returncode, 0)
        log = self.sysop_log()
        self.assertIn("the token %SBBSNODE% is empty: the variable SBBSNODE is not set\n", log)
        self.assertIn(f"cannot open DOOR.SYS in {self.door_dir}: No such file or directory", log)

    def test_an_unwritable_door_directory_is_told_to_the_system_log(self):
        cfg = self.config(self.drop_file("bbs/node1"))
        os.chown(self.door_dir, 0, 0)  # root's now: the door's account may not write it
        os.chmod(cfg, 0o644)
        # The test's own system log: a datagram socket, bound over /dev/log
        # in a mount namespace of the door's own.
        sock_path = os.path.join(self.top, "log.sock")
        log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        log.bind(sock_path)
        os.chmod(sock_path, 0o666)
        old_dev = self.mkdir("olddev")
        script = (
            "set -e; mount --make-rprivate /; "
            f"mount --rbind /dev '{old_dev}'; mount -t tmpfs tmpfs /dev; "
            f"touch /dev/null /dev/log; mount --bind '{old_dev}/null' /dev/null; "
            f"mount --bind '{sock_path}' /dev/log; exec \"$@\"")
        try:
            done = self.as_door_account(cfg, wrap=("unshare", "-m", "sh", "-c", script, "sh"))
            self.assertEqual(done.returncode, 0, done.stderr)
            # The door has ended: whatever it logged is queued already.
            lines = []
            log.settimeout(0.5)
            try:
                while True:
                    lines.append(log.recv(65536).decode(errors="replace"))
            except socket.timeout:
                pass
        finally:
            log.close()
        self.assertFalse(os.path.exists(os.path.join(self.door_dir, "GABLINE.LOG")))
        text = "\n".join(lines)
        self.assertIn("gabline[", text)
        self.assertIn(f"{self.door_dir}/GABLINE.LOG cannot be written (Permission denied)", text)
        self.assertIn(f"cannot lock NODE1.LCK in {self.door_dir}: Permission denied", text)


if __name__ == "__main__":
    unittest.main()
