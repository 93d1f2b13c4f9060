"""End-to-end support for the IRC bridge: real ngircd servers on free
loopback ports, a plain IRC client, and `gabline BRIDGE` processes.

Servers run with --nodaemon from a configuration the test writes (short
reconnect and ping times), on ports chosen free and tried again on a clash,
and are stopped by their pids. Everything listens on 127.0.0.1 only.
"""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from harness import BIN, HANG_LIMIT

NGIRCD = shutil.which("ngircd") or ("/usr/sbin/ngircd" if os.path.exists("/usr/sbin/ngircd") else None)
LOOPBACK = "127.0.0.1"


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def wait_until(check, what, timeout=HANG_LIMIT):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class IrcServer:
    """One ngircd on a loopback port. `peers` are (name, port, active) of
    servers it links with; an active link is opened by this server."""

    def __init__(self, name, peers=(), password="", tls=None, port=None, max_penalty=1):
        self.name = name
        self.peers = list(peers)
        self.password = password
        # The flood limit: ngircd holds back a client that sends too fast by
        # up to this many seconds per command (0: never).
        self.max_penalty = max_penalty
        self.tls = tls  # (cert path, key path) to listen with TLS
        self.dir = tempfile.mkdtemp(prefix="gabline-irc.")
        self.proc = None
        self.port = port
        self.tls_port = None
        self.log_path = os.path.join(self.dir, "ngircd.log")

    def config(self):
        lines = [
            "[Global]", f"Name = {self.name}", "Info = Gabline test server",
            f"Listen = {LOOPBACK}", f"Ports = {self.port}",
            f"PidFile = {os.path.join(self.dir, 'ngircd.pid')}",
            "MotdPhrase = test", "AdminInfo1 = test", "AdminInfo2 = test",
            "AdminEMail = test@example.invalid",
        ]
        if self.password:
            lines.append(f"Password = {self.password}")
        lines += ["[Limits]", "ConnectRetry = 5", "PingTimeout = 30", "PongTimeout = 20",
                  "MaxConnectionsIP = 0", "MaxJoins = 0",
                  f"MaxPenaltyTime = {self.max_penalty}",
                  "[Options]", "PAM = no", "Ident = no", "DNS = no"]
        if self.tls:
            cert, key = self.tls
            lines += ["[SSL]", f"CertFile = {cert}", f"KeyFile = {key}",
                      f"Ports = {self.tls_port}"]
        for peer_name, peer_port, active in self.peers:
            lines += ["[Server]", f"Name = {peer_name}", f"Host = {LOOPBACK}",
                      "MyPassword = linkpass", "PeerPassword = linkpass"]
            if active:
                lines.append(f"Port = {peer_port}")
        return "\n".join(lines) + "\n"

    def start(self):
        """Starts the server, choosing free ports (again on a clash) unless
        it was started before: a restart keeps its ports."""
        keep = self.port is not None
        for _ in range(10):
            if not keep:
                self.port = free_port()
                if self.tls:
                    self.tls_port = free_port()
            conf = os.path.join(self.dir, "ngircd.conf")
            with open(conf, "w") as f:
                f.write(self.config())
            log = open(self.log_path, "ab")
            self.proc = subprocess.Popen([NGIRCD, "--nodaemon", "-f", conf],
                                         stdout=log, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL)
            log.close()
            if self._listening():
                return self
            self.stop()
            keep = False
        raise AssertionError(f"ngircd {self.name} would not start; log:\n{self.log()}")

    def _listening(self):
        deadline = time.monotonic() + 10
        ports = [self.port] + ([self.tls_port] if self.tls else [])
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            try:
                for p in ports:
                    socket.create_connection((LOOPBACK, p), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.proc = None

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class IrcClient:
    """A plain IRC user in the channel: a small socket client."""

    def __init__(self, port, nick, channel="#gabline", password=""):
        self.nick = nick
        self.channel = channel
        self.sock = socket.create_connection((LOOPBACK, port), timeout=HANG_LIMIT)
        self.sock.setblocking(False)
        self.buf = b""
        self.lines = []  # every line received, decoded leniently
        if password:
            self.send(f"PASS :{password}")
        self.send(f"NICK {nick}")
        self.send(f"USER user 0 * :{nick}")
        self.wait_for(lambda l: " 001 " in l, "registration")
        self.send(f"JOIN {channel}")
        self.wait_for(lambda l: " 366 " in l, "the channel's names")

    def send(self, line):
        data = line if isinstance(line, bytes) else line.encode()
        self.sock.setblocking(True)
        self.sock.sendall(data + b"\r\n")
        self.sock.setblocking(False)

    def say(self, text):
        data = text if isinstance(text, bytes) else text.encode()
        self.send(b"PRIVMSG " + self.channel.encode() + b" :" + data)

    def pump(self):
        while True:
            try:
                data = self.sock.recv(65536)
            except BlockingIOError:
                return
            if not data:
                return
            self.buf += data
            while b"\n" in self.buf:
                raw, self.buf = self.buf.split(b"\n", 1)
                line = raw.rstrip(b"\r").decode("utf-8", "replace")
                if line.startswith("PING"):
                    self.send("PONG" + line[4:])
                self.lines.append(line)

    def messages(self):
        """(nick, text) of every PRIVMSG to the channel so far."""
        self.pump()
        out = []
        for line in self.lines:
            if not line.startswith(":"):
                continue
            parts = line[1:].split(" ", 3)
            if len(parts) == 4 and parts[1] == "PRIVMSG" and parts[2] == self.channel:
                out.append((parts[0].split("!")[0], parts[3][1:]))
        return out

    def wait_for(self, check, what, timeout=HANG_LIMIT):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            for line in self.lines:
                if check(line):
                    return line
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; got:\n" +
                                     "\n".join(self.lines[-20:]))
            time.sleep(0.05)

    def wait_message(self, text, timeout=HANG_LIMIT):
        deadline = time.monotonic() + timeout
        while True:
            for m in self.messages():
                if text in m[1]:
                    return m
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {text!r}; got {self.messages()}")
            time.sleep(0.05)

    def close(self):
        try:
            self.send("QUIT :bye")
        except OSError:
            pass
        self.sock.close()


def bridge_ini(port, nick, node, bbs, channel="#gabline", tls=False, ca_file="",
               password="", extra=None):
    keys = {"Server": LOOPBACK, "Port": port, "Tls": "on" if tls else "off",
            "Channel": channel, "Nick": nick, "Node": node, "BbsName": bbs,
            "SendIntervalMs": 100, "SendBurst": 10, "ReconnectSeconds": 1}
    if ca_file:
        keys["CaFile"] = ca_file
    if password:
        keys["Password"] = password
    keys.update(extra or {})
    return "[bridge]\r\n" + "".join(f"{k} = {v}\r\n" for k, v in keys.items())


class BridgeProcess:
    """`gabline BRIDGE` in a door directory, stopped by its pid."""

    def __init__(self, door_dir, ini, settings_name="BRIDGE.INI"):
        self.dir = door_dir
        path = door_dir.write(settings_name, ini)
        os.chmod(path, 0o600)
        self.out = tempfile.TemporaryFile()
        args = [BIN, "BRIDGE"] + ([] if settings_name == "BRIDGE.INI" else [settings_name])
        self.proc = subprocess.Popen(args, cwd=door_dir.path, stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=subprocess.STDOUT)

    def log(self):
        try:
            return self.dir.read("GABLINE.LOG")
        except OSError:
            return ""

    def output(self):
        self.out.seek(0)
        return self.out.read().decode(errors="replace")

    def wait_log(self, text, timeout=HANG_LIMIT):
        return wait_until(lambda: text in self.log(), f"{text!r} in the sysop log; log:\n" + self.log(),
                          timeout)

    def stop(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=HANG_LIMIT)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        if os.environ.get("GABLINE_BRIDGE_LOG"):
            print(self.log())
        return self.proc.returncode


OPENSSL = shutil.which("openssl")


def make_test_ca(directory):
    """A certificate authority and a server certificate for 127.0.0.1 made
    with openssl in `directory`; returns (ca, cert, key) paths."""
    def run(*args):
        subprocess.run([OPENSSL, *args], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "2", "-subj", "/CN=Gabline Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=127.0.0.1")
    with open(os.path.join(directory, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf")
    return tuple(os.path.join(directory, n) for n in ("ca.pem", "server.pem", "server.key"))
