#include "sys/monitor_client.h"

#include <errno.h>
#include <poll.h>
#include <pwd.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "sys/descriptor_handle.h"
#include "sys/monitor_peer.h"
#include "sys/monitor_server.h"
#include "sys/terminal_console.h"

namespace gabline {
namespace {

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Sends what of `bytes` the socket takes now and keeps the rest; false
// when the node has gone.
bool SendSome(int fd, std::string& bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.erase(0, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// Reads what waits on `fd` into `reader`; false once the node has closed.
bool ReadSome(int fd, MonitorFrameReader& reader) {
  char buf[16384];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      reader.Feed(std::string_view(buf, size_t(n)));
      if (size_t(n) < sizeof buf) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// Waits up to `timeout_ms` for the next frame; false when the node closed
// first or the time ran out.
bool WaitFrame(int fd, MonitorFrameReader& reader, MonitorFrame& frame, int timeout_ms,
               Clock& clock) {
  const int64_t end = clock.MonotonicMs() + timeout_ms;
  while (!reader.Next(frame)) {
    const int64_t left = end - clock.MonotonicMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left)) > 0 && !ReadSome(fd, reader)) return reader.Next(frame);
  }
  return true;
}

// The account that owns node `node`'s monitor socket: its name, or "#" and
// its uid when it has none (as sudo -u takes it); "" when the socket cannot
// be looked at.
std::string SocketOwner(const std::string& dir, int node) {
  struct stat st {};
  if (lstat((dir + "/" + MonitorSocketName(node)).c_str(), &st) != 0) return "";
  std::vector<char> buf(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(st.st_uid, &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return TerminalSafe(found->pw_name);
  return "#" + std::to_string(st.st_uid);
}

// The sysop's shell key (F5) as the decoder gives it, and how long after
// the press the node's request for the shell is honoured.
const std::string kShellKey("\0?", 2);
constexpr int64_t kShellKeyMs = 10000;
// The sysop's keys the node has not taken yet, at most: beyond it the
// terminal is not read, so a long paste waits in the terminal instead of
// being dropped or kept without a bound.
constexpr size_t kMaxUnsentKeyBytes = 16 * 1024;

}  // namespace

int ConnectMonitor(const std::string& dir, int node) {
  const std::string name = MonitorSocketName(node);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  const bool ok = InDirectory(
      dir, [&] { return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0; });
  if (!ok) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  if (!CheckMonitorPeer(fd, dir, name).ok()) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

bool RefusedAsAnotherAccount(int err) {
  // The socket is owner-only, so another account's connect is refused
  // (EACCES); a socket planted open for all is refused by its peer's
  // account (EPERM).
  return err == EACCES || err == EPERM;
}

MonitorProbe ProbeMonitor(const std::string& dir, int node, int timeout_ms) {
  MonitorProbe probe;
  const int fd = ConnectMonitor(dir, node);
  if (fd < 0) {
    if (RefusedAsAnotherAccount(errno)) {
      probe.miss = MonitorMiss::kOtherAccount;
      probe.owner = SocketOwner(dir, node);
    } else {
      probe.miss = MonitorMiss::kNobodyListens;
    }
    return probe;
  }
  SystemClock clock;
  MonitorFrameReader reader;
  MonitorFrame frame;
  if (SendAll(fd, EncodeHello(MonitorMode::kQuery)) &&
      WaitFrame(fd, reader, frame, timeout_ms, clock) &&
      frame.type == uint8_t(MonitorFrameType::kStatus)) {
    probe.status = DecodeStatus(frame.payload);
  }
  close(fd);
  if (!probe.status) probe.miss = MonitorMiss::kNoAnswer;
  return probe;
}

std::optional<MonitorStatus> QueryMonitor(const std::string& dir, int node, int timeout_ms) {
  return ProbeMonitor(dir, node, timeout_ms).status;
}

bool ApplyScreenFrame(const MonitorFrame& frame, LocalScreen& screen) {
  const std::string& p = frame.payload;
  switch (MonitorFrameType(frame.type)) {
    case MonitorFrameType::kCells: {
      if (p.size() < 2) return true;
      const int row = uint8_t(p[0]);
      int col = uint8_t(p[1]);
      if (row < 1 || row > kScreenRows || col < 1) return true;
      for (size_t i = 2; i + 1 < p.size() && col <= kScreenCols; i += 2, ++col) {
        screen.Put(row, col, uint8_t(p[i]), uint8_t(p[i + 1]));
      }
      return true;
    }
    case MonitorFrameType::kCursor:
      if (p.size() < 3) return true;
      screen.GotoXY(uint8_t(p[0]), uint8_t(p[1]));
      screen.SetCursorVisible(p[2] != 0);
      return true;
    case MonitorFrameType::kBell:
      screen.Write("\a");
      return true;
    default:
      return false;
  }
}

int AttachMonitor(const std::string& dir, int node, Clock& clock, std::ostream& out) {
  const int fd = ConnectMonitor(dir, node);
  if (fd < 0) {
    out << (errno == EPERM ? "Node " + std::to_string(node) +
                                 "'s monitor socket is not the door's: not attached.\n"
                           : "Node " + std::to_string(node) + " is not running.\n");
    return 1;
  }
  MonitorFrameReader reader;
  MonitorFrame frame;
  // The node answers a hello with its status; a node that refuses this
  // account closes without a word.
  if (!SendAll(fd, EncodeHello(MonitorMode::kAttach)) ||
      !WaitFrame(fd, reader, frame, 3000, clock) ||
      frame.type != uint8_t(MonitorFrameType::kStatus)) {
    close(fd);
    out << "Node " << node << " did not accept the monitor.\n";
    return 1;
  }
  std::unique_ptr<TerminalConsole> terminal = TerminalConsole::Open(clock);
  if (!terminal) {
    close(fd);
    out << "The monitor needs a terminal (standard input and output, and TERM).\n";
    return 1;
  }
  LocalScreen screen;
  // The status rows are drawn from the node's cells; the cursor may be
  // placed anywhere on the 25 rows.
  screen.SetWindow(1, kScreenRows);
  bool node_ended = false;
  bool detached = false;
  // When the sysop last pressed the shell key here (-1: not since the last
  // shell).
  int64_t shell_key_ms = -1;
  std::string to_node;  // key frames the socket had no room for yet
  while (!node_ended && !detached) {
    while (reader.Next(frame)) {
      if (ApplyScreenFrame(frame, screen)) continue;
      if (frame.type == uint8_t(MonitorFrameType::kShellRequest)) {
        // The shell is the sysop's: it runs only for the sysop's own shell
        // key, once per press, never on the node's word alone.
        const bool pressed = shell_key_ms >= 0 && clock.MonotonicMs() - shell_key_ms <= kShellKeyMs;
        shell_key_ms = -1;
        if (pressed) terminal->RunShell();
        to_node += EncodeFrame(MonitorFrameType::kShellEnded);
      }
    }
    while (!detached && !node_ended && to_node.size() < kMaxUnsentKeyBytes &&
           terminal->KeyWaiting()) {
      const std::string key = terminal->ReadKey();
      if (key.size() == 1 && key[0] == kMonitorDetachKey) {
        detached = true;
      } else {
        if (key == kShellKey) shell_key_ms = clock.MonotonicMs();
        to_node += EncodeKey(key);
      }
    }
    // The node reads keys as fast as its session takes them; what it has
    // not taken waits here, then in the terminal.
    if (!detached && !SendSome(fd, to_node)) node_ended = true;
    if (terminal->InputEnded()) detached = true;
    terminal->Present(screen, true);
    if (node_ended || detached) break;

    std::vector<pollfd> fds{{fd, short(POLLIN | (to_node.empty() ? 0 : POLLOUT)), 0}};
    if (to_node.size() < kMaxUnsentKeyBytes) {
      for (WaitHandle t : terminal->WaitHandles())
        fds.push_back({DescriptorHandles::Descriptor(t), POLLIN, 0});
    }
    poll(fds.data(), nfds_t(fds.size()), terminal->NextDeadlineMs());
    terminal->Service();
    if ((fds[0].revents & ~POLLOUT) != 0 && !ReadSome(fd, reader)) {
      // Show the last frames before saying the session ended.
      while (reader.Next(frame)) ApplyScreenFrame(frame, screen);
      terminal->Present(screen, true);
      node_ended = true;
    }
  }
  close(fd);
  terminal->Shutdown();
  out << (detached ? "Detached from node " : "The session on node ") << node
      << (detached ? ".\n" : " has ended.\n");
  return 0;
}

}  // namespace gabline
