#include "sys/monitor_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "sys/descriptor_handle.h"
#include "sys/node_socket.h"
#include "sys/terminal_console.h"

namespace gabline {

struct MonitorServer::Monitor {
  explicit Monitor(int f, uint64_t i, int64_t now) : fd(f), id(i), connected_ms(now) {}
  int fd;
  uint64_t id;
  int64_t connected_ms;
  bool attached = false;
  // A status watcher (the sysop's view): the status on every change, no
  // screen.
  bool watching = false;
  bool Greeted() const { return attached || watching; }
  // The status a watcher was last sent, and the moment its idle time
  // counts from (the monotonic clock), to tell a change.
  MonitorStatus status_sent;
  bool status_valid = false;
  int64_t idle_since_ms = 0;
  bool closed = false;
  // Queued too much: nothing new until the queue is read, then a redraw.
  bool stalled = false;
  bool shell_ended = false;
  MonitorFrameReader reader;
  std::string out;
  // What this monitor was last sent, to send only the difference.
  ScreenBuffer shown{};
  bool shown_valid = false;
  int cursor_row = 0;
  int cursor_col = 0;
  int cursor_visible = -1;
  uint64_t bells = 0;
};

namespace {

// How far the moment a watcher's idle time counts from may drift (the
// node counts idle time in whole seconds) before the watcher is told again.
constexpr int64_t kIdleDriftMs = 1500;

// The status as a watcher compares it: the idle time is compared by the
// moment it counts from.
MonitorStatus WithoutIdle(MonitorStatus status) {
  status.idle_seconds = 0;
  return status;
}

}  // namespace

std::string MonitorSocketName(int node) { return "MON" + std::to_string(node) + ".SCK"; }

bool PeerAllowed(int64_t peer, int64_t self) { return peer == self || peer == 0; }

bool SocketPeerUid(int fd, int64_t& uid) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  uid = int64_t(cred.uid);
  return true;
}

Status MonitorServer::Open(const std::string& dir, int node, LocalConsole& inner, Clock& clock,
                           StatusSource status, std::unique_ptr<MonitorServer>& out) {
  out.reset();
  const std::string name = MonitorSocketName(node);
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
  int fd = -1;
  if (Status opened = OpenNodeSocket(dir, name, SOCK_STREAM, fd); !opened.ok()) return opened;
  if (listen(fd, kMaxMonitors) != 0) {
    const Status failed = Status::FromErrno(errno, "cannot listen on " + path);
    close(fd);
    unlink(path.c_str());
    return failed;
  }
  std::unique_ptr<MonitorServer> server(
      new MonitorServer(inner, clock, std::move(status), fd, path));
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    server->socket_dev_ = uint64_t(st.st_dev);
    server->socket_ino_ = uint64_t(st.st_ino);
  }
  out = std::move(server);
  return Status();
}

MonitorServer::MonitorServer(LocalConsole& inner, Clock& clock, StatusSource status, int listen_fd,
                             std::string path)
    : inner_(inner),
      clock_(clock),
      status_(std::move(status)),
      listen_fd_(listen_fd),
      path_(std::move(path)) {}

MonitorServer::~MonitorServer() { Shutdown(); }

void MonitorServer::Shutdown() {
  if (shut_) return;
  shut_ = true;
  inner_.Shutdown();
  for (auto& m : monitors_) close(m->fd);
  monitors_.clear();
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
  // Remove the name only while it is still this session's socket.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && uint64_t(st.st_dev) == socket_dev_ &&
      uint64_t(st.st_ino) == socket_ino_) {
    unlink(path_.c_str());
  }
}

int MonitorServer::attached_count() const {
  return int(std::count_if(monitors_.begin(), monitors_.end(),
                           [](const auto& m) { return m->attached && !m->closed; }));
}

// Looks up by id, since a pointer kept across Service may refer to a monitor that DropClosed has
// freed.
MonitorServer::Monitor* MonitorServer::Find(uint64_t id) {
  for (auto& m : monitors_)
    if (m->id == id && !m->closed) return m.get();
  return nullptr;
}

void MonitorServer::AcceptAll() {
  if (listen_fd_ < 0) return;
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: none left; anything else: try next time
    int64_t uid = 0;
    // Another account, an unknown peer or one too many: closed before a
    // single byte is sent.
    if (!peer_lookup_(fd, uid) || !PeerAllowed(uid, int64_t(geteuid())) ||
        int(monitors_.size()) >= kMaxMonitors) {
      close(fd);
      continue;
    }
    monitors_.push_back(std::make_unique<Monitor>(fd, next_id_++, clock_.MonotonicMs()));
  }
}

bool MonitorServer::KeysFull() const { return keys_.size() >= kMaxKeys; }

void MonitorServer::TakeFrames(Monitor& m) {
  MonitorFrame frame;
  while (!m.closed && !KeysFull() && m.reader.Next(frame)) TakeFrame(m, frame);
}

void MonitorServer::TakeAllBuffered() {
  for (auto& m : monitors_)
    if (m->reader.pending() > 0) TakeFrames(*m);
}

void MonitorServer::ReadFrom(Monitor& m) {
  // Frames read before and left while the keys were full come first; while
  // they are full nothing more is read, so a paste waits in the socket (and
  // the monitor's writes wait) instead of being dropped.
  TakeFrames(m);
  char buf[4096];
  while (!m.closed && !KeysFull()) {
    const ssize_t n = recv(m.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      m.reader.Feed(std::string_view(buf, size_t(n)));
      TakeFrames(m);
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    m.closed = true;  // the monitor went away
    return;
  }
}

void MonitorServer::TakeFrame(Monitor& m, const MonitorFrame& frame) {
  switch (MonitorFrameType(frame.type)) {
    case MonitorFrameType::kHello: {
      if (m.attached || frame.payload.size() < 2) {
        m.closed = true;
        return;
      }
      const auto mode = MonitorMode(frame.payload[1]);
      if (mode == MonitorMode::kWatch) {
        m.watching = true;
        UpdateWatcher(m, status_ ? status_() : MonitorStatus{});
        return;
      }
      if (status_) Queue(m, EncodeStatus(status_()));
      if (mode == MonitorMode::kAttach) {
        m.attached = true;
        if (screen_ != nullptr) Update(m);
      } else {
        Flush(m);
        m.closed = true;  // a query is answered with one status frame
      }
      return;
    }
    case MonitorFrameType::kKey:
      // The local keyboard belongs to the shell while it runs. (The frame
      // was taken only with room for its key.)
      if (!m.Greeted() || in_shell_ || !ValidKeyPayload(frame.payload)) return;
      keys_.push_back({frame.payload, m.id});
      return;
    case MonitorFrameType::kShellEnded:
      m.shell_ended = true;
      return;
    default:
      return;  // a frame this node does not know
  }
}

// The limit is tested before appending, so a batch goes in whole or not at all and the stream is
// never cut inside a frame. The backlog may therefore pass kMaxBacklog by one batch.
void MonitorServer::Queue(Monitor& m, const std::string& bytes) {
  if (m.closed) return;
  if (m.out.size() >= kMaxBacklog) {
    m.stalled = true;
    return;
  }
  m.out += bytes;
}

void MonitorServer::Flush(Monitor& m) {
  while (!m.closed && !m.out.empty()) {
    const ssize_t n = send(m.fd, m.out.data(), m.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      m.out.erase(0, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    m.closed = true;
  }
  if (m.out.empty() && m.stalled) {
    // It has read what was queued: what it shows is stale, so draw it all
    // (a watcher gets the status again).
    m.stalled = false;
    m.shown_valid = false;
    m.cursor_visible = -1;
    m.status_valid = false;
    if (screen_ != nullptr) Update(m);
  }
}

// Sends the difference between the screen and what this monitor was last sent, or the full screen
// when `shown` is not valid.
void MonitorServer::Update(Monitor& m) {
  if (!m.attached || m.closed || m.stalled || screen_ == nullptr) return;
  const LocalScreen& screen = *screen_;
  ScreenBuffer model;
  screen.CopyTo(model);
  std::vector<CellRun> runs;
  if (m.shown_valid) {
    runs = ChangedRuns(m.shown, model);
  } else {
    for (int row = 1; row <= kScreenRows; ++row) runs.push_back({row, 1, kScreenCols});
    // Bells rung before this full draw count as heard, so a sysop who has just attached does not
    // hear old ones.
    m.bells = screen.bell_count();
  }
  std::string bytes;
  for (const CellRun& run : runs) {
    std::string cells;
    cells.reserve(size_t(run.length) * 2);
    for (int c = run.col; c < run.col + run.length; ++c) {
      // Rows and columns count from 1 but the buffer from 0: with 80 columns, row 2 column 1 is
      // cell 80. The low byte is the character, the high byte its attribute.
      const uint16_t word = model[size_t((run.row - 1) * kScreenCols + c - 1)];
      cells.push_back(char(word & 0xFF));
      cells.push_back(char(word >> 8));
    }
    bytes += EncodeCells(run.row, run.col, cells);
  }
  const int visible = screen.cursor_visible() ? 1 : 0;
  if (screen.row() != m.cursor_row || screen.col() != m.cursor_col || visible != m.cursor_visible) {
    bytes += EncodeCursor(screen.row(), screen.col(), visible == 1);
    m.cursor_row = screen.row();
    m.cursor_col = screen.col();
    m.cursor_visible = visible;
  }
  // Several bells since the last update become one bell frame.
  if (screen.bell_count() != m.bells) {
    m.bells = screen.bell_count();
    bytes += EncodeFrame(MonitorFrameType::kBell);
  }
  m.shown = model;
  m.shown_valid = true;
  if (bytes.empty()) return;
  Queue(m, bytes);
  Flush(m);
}

void MonitorServer::UpdateWatcher(Monitor& m, const MonitorStatus& status) {
  if (!m.watching || m.closed || m.stalled) return;
  const int64_t idle_since = clock_.MonotonicMs() - int64_t(status.idle_seconds) * 1000;
  if (m.status_valid && WithoutIdle(status) == WithoutIdle(m.status_sent) &&
      std::abs(idle_since - m.idle_since_ms) < kIdleDriftMs) {
    return;
  }
  m.status_sent = status;
  m.status_valid = true;
  m.idle_since_ms = idle_since;
  Queue(m, EncodeStatus(status));
  Flush(m);
}

void MonitorServer::UpdateAll() {
  for (auto& m : monitors_) Update(*m);
  // The status is made once for every watcher, and only when one watches.
  if (!status_ || std::none_of(monitors_.begin(), monitors_.end(),
                               [](const auto& m) { return m->watching && !m->closed; }))
    return;
  const MonitorStatus status = status_();
  for (auto& m : monitors_) UpdateWatcher(*m, status);
}

void MonitorServer::DropClosed() {
  const int64_t now = clock_.MonotonicMs();
  for (auto& m : monitors_) {
    if (!m->Greeted() && !m->closed && now - m->connected_ms > kHelloTimeoutMs) m->closed = true;
  }
  auto gone = std::remove_if(monitors_.begin(), monitors_.end(), [](const auto& m) {
    if (m->closed) close(m->fd);
    return m->closed;
  });
  monitors_.erase(gone, monitors_.end());
}

void MonitorServer::Present(const LocalScreen& screen, bool show) {
  inner_.Present(screen, show);
  // Only the address is kept, and Service reads through it later, so `screen` must outlive this
  // call.
  screen_ = &screen;
  UpdateAll();
  DropClosed();
}

std::string MonitorServer::ReadKey() {
  if (inner_.KeyWaiting()) {
    last_key_from_ = 0;
    return inner_.ReadKey();
  }
  if (keys_.empty()) TakeAllBuffered();
  if (keys_.empty()) return "";
  PendingKey key = std::move(keys_.front());
  keys_.pop_front();
  last_key_from_ = key.from;
  // The room this key made is filled from what was read and held back.
  TakeAllBuffered();
  return key.key;
}

bool MonitorServer::KeyWaiting() {
  if (keys_.empty()) TakeAllBuffered();
  return !keys_.empty() || inner_.KeyWaiting();
}

std::vector<WaitHandle> MonitorServer::WaitHandles() const {
  std::vector<WaitHandle> handles = inner_.WaitHandles();
  if (listen_fd_ >= 0) handles.push_back(DescriptorHandles::Of(listen_fd_));
  // While the keys are full the monitors are not read, so their sockets
  // must not end a wait (they would, again and again).
  if (KeysFull()) return handles;
  for (const auto& m : monitors_)
    if (!m->closed) handles.push_back(DescriptorHandles::Of(m->fd));
  return handles;
}

void MonitorServer::Service() {
  inner_.Service();
  // Accepting comes first, so a hello that has already arrived with a new connection is answered
  // in this same pass.
  AcceptAll();
  for (auto& m : monitors_) {
    ReadFrom(*m);
    Flush(*m);
  }
  UpdateAll();
  DropClosed();
}

int MonitorServer::NextDeadlineMs() const {
  // Queued output is retried soon: the wait polls monitors for input only.
  constexpr int kRetryMs = 100;
  int deadline = inner_.NextDeadlineMs();
  auto sooner = [&deadline](int ms) {
    ms = std::max(ms, 0);
    if (deadline < 0 || ms < deadline) deadline = ms;
  };
  const int64_t now = clock_.MonotonicMs();
  for (const auto& m : monitors_) {
    if (!m->out.empty()) sooner(kRetryMs);
    if (!m->Greeted()) sooner(int(m->connected_ms + kHelloTimeoutMs + 1 - now));
  }
  return deadline;
}

bool MonitorServer::RunShell() {
  Monitor* m = last_key_from_ != 0 ? Find(last_key_from_) : nullptr;
  if (m == nullptr || !m->attached) return last_key_from_ == 0 ? inner_.RunShell() : false;
  const uint64_t id = m->id;
  m->shell_ended = false;
  in_shell_ = true;
  Queue(*m, EncodeFrame(MonitorFrameType::kShellRequest));
  Flush(*m);
  for (;;) {
    m = Find(id);
    if (m == nullptr || m->shell_ended) break;
    if (interrupted_ && interrupted_()) break;
    std::vector<pollfd> fds;
    for (WaitHandle h : WaitHandles())
      fds.push_back(pollfd{DescriptorHandles::Descriptor(h), POLLIN, 0});
    poll(fds.data(), nfds_t(fds.size()), 200);
    Service();
  }
  in_shell_ = false;
  // Keys typed at the node while the shell ran are not the caller's session's.
  keys_.clear();
  return true;
}

}  // namespace gabline
