"""End-to-end test support: real gabline processes on pseudo terminals.

A `Caller` runs one door process on its own pseudo terminal, the way a BBS
runs a door for a caller on standard I/O ("/FD"), and plays the caller's
terminal: it answers the ESC [6n query, decodes the door's CP437 bytes and
renders them through pyte, so a test reads the caller's screen as rows of
text. `DoorDir` makes a temporary door directory with a configuration file
and a drop file per node. Waits are generous hang limits, never timing
assertions.
"""

import codecs
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import termios
import time
import unittest

import pexpect
import pyte

BIN = os.environ.get("GABLINE_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "gabline")
SOURCE_DIR = os.environ.get("GABLINE_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES_DIR = os.path.join(SOURCE_DIR, "tests", "fixtures")
# Drop files as real BBS software wrote them; SOURCES.md there says whence.
REAL_DROPFILES_DIR = os.path.join(FIXTURES_DIR, "dropfiles-real")


def install_build(prefix, destdir=None, doordir=None, manifest=None):
    """`cmake --install` of the build the tests run, as `make install` does,
    with the test clock and any DESTDIR or DOORDIR of the caller's
    environment left out. Installs from the build take turns (make install
    takes the same lock): CMake writes one install_manifest.txt there, which
    is copied to `manifest` when given. Returns DESTDIR + prefix."""
    import fcntl
    build = os.path.dirname(os.path.abspath(BIN))
    env = {k: v for k, v in without_test_clock(os.environ).items()
           if k not in ("DESTDIR", "DOORDIR")}
    if destdir:
        env["DESTDIR"] = destdir
    if doordir:
        env["DOORDIR"] = doordir
    with open(os.path.join(build, ".install.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        subprocess.run([shutil.which("cmake"), "--install", build, "--prefix", prefix],
                       env=env, check=True, capture_output=True, timeout=HANG_LIMIT * 4)
        if manifest:
            shutil.copy(os.path.join(build, "install_manifest.txt"), manifest)
    return (destdir or "") + prefix


def fixture(*parts):
    """The path of a file under tests/fixtures; a missing one fails with its name."""
    path = os.path.join(FIXTURES_DIR, *parts)
    if not os.path.exists(path):
        raise AssertionError(f"missing test fixture: {path}")
    return path

HANG_LIMIT = float(os.environ.get("GABLINE_E2E_HANG_LIMIT", "30"))

# The test clock. With GABLINE_FAKE_START ("2026-12-31 23:58:30", local time)
# every process a test starts runs on one fake clock through Debian's
# libfaketime: the offset from the real now is computed once, here, and given
# to every child as FAKETIME="+Ns", so all of them (and `now()` below) tick
# together from that start. (libfaketime's "@" form would restart the clock in
# each process.) NO_FAKE_STAT leaves the kernel's file stamps real.
LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
FAKE_START = os.environ.get("GABLINE_FAKE_START", "")
CLOCK_OFFSET = 0
if FAKE_START:
    if not os.path.exists(LIBFAKETIME):
        raise RuntimeError(f"GABLINE_FAKE_START is set but {LIBFAKETIME} is missing")
    CLOCK_OFFSET = int(time.mktime(time.strptime(FAKE_START, "%Y-%m-%d %H:%M:%S"))
                       - time.time())
    os.environ["FAKETIME"] = f"{CLOCK_OFFSET:+d}s"
    os.environ["NO_FAKE_STAT"] = "1"
    os.environ["DONT_FAKE_MONOTONIC"] = "1"
    os.environ["LD_PRELOAD"] = ":".join(
        p for p in (LIBFAKETIME, os.environ.get("LD_PRELOAD")) if p)


def without_test_clock(env):
    """`env` without the fake clock: for a process of another account, which
    cannot open the clock's shared state, or of the build."""
    env = dict(env)
    for name in ("LD_PRELOAD", "FAKETIME", "NO_FAKE_STAT", "DONT_FAKE_MONOTONIC"):
        env.pop(name, None)
    return env


def now():
    """The time every process of the test sees: the fake clock when it runs."""
    return time.time() + CLOCK_OFFSET


def localtime_now():
    return time.localtime(now())


def real_clock_only(test):
    """For tests that compare the kernel's file stamps with a door's clock:
    the kernel stamps real time whatever the processes believe."""
    return unittest.skipIf(
        bool(FAKE_START),
        "compares the kernel's file stamps with the door's clock: real clock only")(test)

DSR_QUERY = b"\x1b[6n"
# The escape sequences raw_text leaves out.
RAW_ESCAPE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")


def door_sys(node, name="Bob Smith", city="Springfield", minutes=60,
             port="COM1:", ansi="GR", line_end="\r\n", security=100):
    """A 52-line DOOR.SYS as a typical BBS writes it."""
    lines = [
        port, "38400", "8", str(node), "38400", "Y", "N", "Y", "Y",
        name, city, "555-1212", "555-1313", "secret", str(security), "12",
        "12/01/26", str(minutes * 60), str(minutes), ansi, "24", "N",
        "1,2,3", "1", "12/31/99", "42", "Z", "3", "5", "0", "9999",
        "01/01/70", "C:\\BBS", "C:\\BBS\\GEN", "Sysop", name.split()[0],
        "00:00", "Y", "N", "Y", "7", "0", "12/01/26", "10:00", "10:30",
        "32768", "0", "0", "0", "None", "0", "0",
    ]
    return line_end.join(lines) + line_end


class DoorDir:
    """A temporary door directory with one configuration file per node."""

    # The template's settings file stays out unless a test asks for it, so
    # a door directory behaves as the door does without settings.
    SETTINGS_NAME = "GABLINE.INI"

    def __init__(self, with_demo_files=True, with_demo_settings=False):
        """With the demo's files: the door directory `make demo` makes, the
        install template with the demo's own files over it."""
        self.path = tempfile.mkdtemp(prefix="gabline-e2e.")
        if with_demo_files:
            for folder in ("template", "demo"):
                source = os.path.join(SOURCE_DIR, folder)
                for name in sorted(os.listdir(source)):
                    src = os.path.join(source, name)
                    if name.upper() == self.SETTINGS_NAME and not with_demo_settings:
                        continue
                    if os.path.isfile(src):
                        shutil.copy(src, self.path)

    def write(self, relative, content, mode="w"):
        full = os.path.join(self.path, relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(content, bytes):
            mode = "wb"
        with open(full, mode, **({} if "b" in mode else {"newline": ""})) as f:
            f.write(content)
        return full

    def read(self, relative, binary=False):
        with open(os.path.join(self.path, relative), "rb" if binary else "r",
                  **({} if binary else {"newline": ""})) as f:
            return f.read()

    def exists(self, relative):
        return os.path.exists(os.path.join(self.path, relative))

    def listing(self):
        return sorted(os.listdir(self.path))

    def node(self, node, dropfile_name="DOOR.SYS", dropfile=None,
             bbs_name="Test BBS", subdir=None, **door_sys_args):
        """Writes node `node`'s configuration file and drop file; returns
        the configuration file's path for the command line."""
        subdir = subdir or f"node{node}"
        drop_rel = os.path.join(subdir, dropfile_name)
        if dropfile is None:
            dropfile = door_sys(node, **door_sys_args)
        drop_path = self.write(drop_rel, dropfile)
        cfg = "\r\n".join([drop_path, bbs_name, "Sam", "Sysop"]) + "\r\n"
        return self.write(os.path.join(subdir, "gab.cfg"), cfg)

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Caller:
    """One caller: a gabline process on a pseudo terminal and its screen."""

    def __init__(self, door_dir, args, answer_dsr=True, env=None,
                 cooked=True, rows=25, cols=80, enter=b"\r", program=None):
        self.answer_dsr = answer_dsr
        self.enter = enter
        self.raw = bytearray()
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self._decoder = codecs.getincrementaldecoder("cp437")()
        self._dsr_tail = b""
        full_env = dict(os.environ)
        full_env.setdefault("TERM", "xterm")
        if env:
            full_env.update(env)
        # `program` runs something else on the caller's terminal: a wrapper
        # script that starts the door, or a telnet client.
        # The way a BBS hands a door its terminal: cooked, echo on. Set in
        # the child before the door runs: set from here after the spawn, it
        # could land after the door made the terminal raw and undo that.
        def cook_terminal():
            attrs = termios.tcgetattr(0)
            attrs[0] |= termios.ICRNL | termios.IXON
            attrs[3] |= termios.ECHO | termios.ICANON | termios.ISIG
            termios.tcsetattr(0, termios.TCSANOW, attrs)

        self.proc = pexpect.spawn(program or BIN, list(args), cwd=door_dir, env=full_env,
                                  dimensions=(rows, cols), echo=cooked,
                                  preexec_fn=cook_terminal if cooked else None)

    # -- reading -----------------------------------------------------------

    def pump(self, timeout=0.05, render=True):
        """Reads what the door sent within `timeout` seconds; True if any.
        With render=False it is kept (raw, raw_text) but not drawn on the
        emulator's screen: for megabytes echoed back, which the screen need
        not show."""
        got = False
        deadline = time.monotonic() + timeout
        while True:
            left = max(0.0, deadline - time.monotonic())
            try:
                r, _, _ = select.select([self.proc.child_fd], [], [], left)
            except (OSError, ValueError):
                return got
            if not r:
                return got
            try:
                data = os.read(self.proc.child_fd, 65536)
            except OSError:
                return got
            if not data:
                return got
            got = True
            self._take(data, render)
            deadline = time.monotonic()  # drain what is there, then return

    def _take(self, data, render=True):
        self.raw.extend(data)
        if self.answer_dsr:
            window = self._dsr_tail + data
            for _ in range(window.count(DSR_QUERY)):
                y, x = self.screen.cursor.y + 1, self.screen.cursor.x + 1
                self.send(f"\x1b[{y};{x}R".encode())
            self._dsr_tail = window[-(len(DSR_QUERY) - 1):]
        if render:
            self.stream.feed(self._decoder.decode(bytes(data)))

    def text(self):
        """The whole screen as one string of rows joined by newlines."""
        return "\n".join(line.rstrip() for line in self.screen.display)

    def row(self, n):
        """Row n (1-based) of the screen."""
        return self.screen.display[n - 1].rstrip()

    def rows_of(self, count):
        """The first `count` rows of the screen."""
        return [self.row(n) for n in range(1, count + 1)]

    def raw_text(self):
        """Everything the door ever sent, decoded, escape sequences removed.
        Made up as the bytes come, so a wait on a door that sent megabytes
        (a paste echoed back) does not decode them all again every pass."""
        seen = getattr(self, "_raw_seen", 0)
        if seen > len(self.raw):  # a test started over
            seen, self._raw_clean, self._raw_pending = 0, [], ""
        if seen == 0:
            self._raw_clean, self._raw_pending = [], ""
        text = self._raw_pending + bytes(self.raw[seen:]).decode("cp437")
        self._raw_seen = len(self.raw)
        # A sequence cut at the end of what came waits for its rest.
        cut = text.rfind("\x1b")
        if cut >= 0 and len(text) - cut < 32 and not RAW_ESCAPE.match(text, cut):
            text, self._raw_pending = text[:cut], text[cut:]
        else:
            self._raw_pending = ""
        if text:
            self._raw_clean.append(RAW_ESCAPE.sub("", text))
            if len(self._raw_clean) > 1:
                self._raw_clean = ["".join(self._raw_clean)]
        return (self._raw_clean[0] if self._raw_clean else "") + self._raw_pending

    def wait_for(self, needle, timeout=HANG_LIMIT, screen=True):
        """Waits until `needle` (text or compiled regex) is on the screen (or,
        with screen=False, anywhere in the raw output). Returns the match.
        What the door already sent is read first, so a caller's terminal is
        drained on every wait and the door never waits on a full terminal."""
        deadline = time.monotonic() + timeout
        self.pump(0)
        while True:
            hay = self._haystack(needle, screen)
            m = needle.search(hay) if hasattr(needle, "search") else (
                needle if needle in hay else None)
            if m:
                return m
            if time.monotonic() > deadline:
                raise AssertionError(
                    f"timed out waiting for {needle!r}; screen:\n{self.text()}")
            if not self.pump(0.1) and not self.proc.isalive():
                self.pump(0.1)
                hay = self._haystack(needle, screen)
                m = needle.search(hay) if hasattr(needle, "search") else (
                    needle if needle in hay else None)
                if m:
                    return m
                raise AssertionError(
                    f"door ended while waiting for {needle!r}; screen:\n{self.text()}")

    def _haystack(self, needle, screen):
        # A bytes needle is looked for in the bytes exactly as they came.
        if isinstance(needle, (bytes, bytearray)) or isinstance(
                getattr(needle, "pattern", None), bytes):
            return bytes(self.raw)
        return self.text() if screen else self.raw_text()

    def settle(self, quiet=0.3, timeout=HANG_LIMIT):
        """Reads until the door has been quiet for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.pump(quiet):
                return

    # -- writing -----------------------------------------------------------

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        try:
            os.write(self.proc.child_fd, data)
        except OSError:
            pass

    def type(self, text, delay=0.0):
        for ch in text:
            self.send(ch)
            if delay:
                time.sleep(delay)

    def line(self, text=""):
        """Types `text` and presses Enter the way this caller's client does."""
        self.send(text.encode("cp437") + self.enter)

    def press_enter(self):
        self.send(self.enter)

    # -- the visit ---------------------------------------------------------

    def reach_alias_prompt(self):
        """Goes from the start to the alias prompt."""
        self.wait_for("Press")  # the brief screen's Enter prompt
        self.press_enter()
        self.wait_for("=" * 76)  # the banner and its box
        self.wait_for("Press")
        self.press_enter()
        self.wait_for("Enter Alias to Use Here")

    def join(self, alias):
        """Goes from the start to the command prompt with `alias`."""
        self.reach_alias_prompt()
        self.line(alias)
        self.wait_for("Other People In Gabline")
        self.wait_for("Press")
        self.press_enter()
        self.wait_for("Command")

    def command(self, key):
        """Presses a command key at the prompt."""
        self.send(key)

    def exit_status(self, timeout=HANG_LIMIT):
        """Waits for the process to end; returns its exit code."""
        deadline = time.monotonic() + timeout
        while self.proc.isalive():
            self.pump(0.1)
            if time.monotonic() > deadline:
                raise AssertionError(f"door did not end; screen:\n{self.text()}")
        self.pump(0.05)
        self.proc.close()
        return self.proc.exitstatus

    def hangup(self):
        """Drops the line: closes the caller's side of the terminal."""
        self.proc.close(force=False)

    def signal(self, sig=signal.SIGHUP):
        os.kill(self.proc.pid, sig)

    def kill(self):
        if self.proc.isalive():
            self.proc.kill(signal.SIGKILL)
        self.proc.close(force=True)


class _ChildProcess:
    """A subprocess.Popen seen through the few pexpect calls Caller makes."""

    def __init__(self, popen):
        self.popen = popen
        self.pid = popen.pid
        self.exitstatus = None

    def isalive(self):
        return self.popen.poll() is None

    def close(self, force=False):
        self.popen.wait(timeout=HANG_LIMIT)
        self.exitstatus = self.popen.returncode

    def kill(self, sig):
        if self.isalive():
            self.popen.send_signal(sig)


class SocketCaller(Caller):
    """A caller on a socket the BBS passed to the door as an inherited
    descriptor (DOOR32.SYS comm type 2). `door_sock` is the door's end: its
    descriptor number is what the drop file names; the parent's copy is
    closed once the door runs, so closing `sock` is the caller hanging up.
    Standard input and output are /dev/null, as under a socket BBS."""

    def __init__(self, door_dir, args, sock, door_sock, answer_dsr=True,
                 env=None, rows=25, cols=80, enter=b"\r"):
        self.answer_dsr = answer_dsr
        self.enter = enter
        self.raw = bytearray()
        self.wire = bytearray()  # the bytes exactly as they came off the socket
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self._decoder = codecs.getincrementaldecoder("cp437")()
        self._dsr_tail = b""
        self.sock = sock
        full_env = dict(os.environ)
        full_env.setdefault("TERM", "xterm")
        if env:
            full_env.update(env)
        self.stderr = tempfile.TemporaryFile()
        popen = subprocess.Popen(
            [BIN, *args], cwd=door_dir, env=full_env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self.stderr, pass_fds=(door_sock.fileno(),))
        door_sock.close()
        self.proc = _ChildProcess(popen)

    def pump(self, timeout=0.05, render=True):
        got = False
        deadline = time.monotonic() + timeout
        while self.sock is not None:
            left = max(0.0, deadline - time.monotonic())
            try:
                r, _, _ = select.select([self.sock], [], [], left)
            except (OSError, ValueError):
                return got
            if not r:
                return got
            try:
                data = self.sock.recv(65536)
            except OSError:
                return got
            if not data:
                return got
            got = True
            self.wire.extend(data)
            self._take(data, render)
            deadline = time.monotonic()
        return got

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        try:
            self.sock.sendall(data)
        except (OSError, AttributeError):
            pass

    def hangup(self):
        """Drops the line: closes the caller's end of the socket."""
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def kill(self):
        self.proc.kill(signal.SIGKILL)
        try:
            self.proc.close()
        except subprocess.TimeoutExpired:
            pass
        self.hangup()
        self.stderr.close()


def door32_sys(comm_type, handle, bbs_id="Test BBS 1.0", real_name="Bob Smith",
               alias="Bob", security=100, time_left=60, emulation=1, node=1,
               line_end="\r\n", final_end=True):
    """An eleven-line DOOR32.SYS as a BBS writes it."""
    lines = [str(comm_type), str(handle), "38400", bbs_id, "1", real_name,
             alias, str(security), str(time_left), str(emulation), str(node)]
    return line_end.join(lines) + (line_end if final_end else "")


def socket_pair():
    """A connected pair: (the caller's end, the door's end)."""
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    return ours, theirs


def fd_caller(door_dir, cfg, *extra, **kw):
    """A caller on standard I/O, as a BBS starts the door: config path and /FD."""
    return Caller(door_dir.path, [cfg, "/FD", *extra], **kw)


class DoorTestCase(unittest.TestCase):
    """A test with its own door directory; every caller started through
    `self.callers` is killed, then what `self.cleanups` holds is called
    (last first: a bridge, a server), and the directory removed afterwards."""

    def setUp(self):
        self.dir = DoorDir()
        self.callers = []
        self.cleanups = []

    def tearDown(self):
        for c in self.callers:
            c.kill()
        for f in reversed(self.cleanups):
            f()
        self.dir.cleanup()


class CopiedBinary:
    """A class whose tests run the door as other accounts: they get a copy
    of it in a directory everyone may enter (cls.bin), since the build tree
    may be closed to them."""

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
