#include "sys/monitor_watch.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"
#include "sys/monitor_client.h"

namespace gabline {
namespace {

// What the view reads of one node at most per wake-up: a node sends a few
// small frames, so more than this is a node that floods.
constexpr size_t kMaxReadPerService = 64 * 1024;

}  // namespace

std::unique_ptr<MonitorWatch> MonitorWatch::Open(const std::string& dir, int node, Clock& clock,
                                                 MonitorReach& reach) {
  const int fd = ConnectMonitor(dir, node);
  if (fd < 0) {
    // The socket is owner-only, so another account's connect is refused
    // (EACCES); a socket of another account's process is refused by the
    // peer check (EPERM).
    reach = errno == EACCES || errno == EPERM ? MonitorReach::kNotAllowed
                                              : MonitorReach::kNobodyListens;
    return nullptr;
  }
  reach = MonitorReach::kConnected;
  std::unique_ptr<MonitorWatch> watch(new MonitorWatch(fd, node, clock));
  watch->unsent_ = EncodeHello(MonitorMode::kWatch);
  watch->Flush();
  return watch;
}

MonitorWatch::~MonitorWatch() {
  if (fd_ >= 0) close(fd_);
}

WaitHandle MonitorWatch::Handle() const { return DescriptorHandles::Of(fd_); }

bool MonitorWatch::Flush() {
  while (!closed_ && !unsent_.empty()) {
    const ssize_t n = send(fd_, unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      unsent_.erase(0, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    closed_ = true;
  }
  return !closed_;
}

bool MonitorWatch::Service() {
  char buf[4096];
  size_t taken = 0;
  while (!closed_ && taken < kMaxReadPerService) {
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      reader_.Feed(std::string_view(buf, size_t(n)));
      taken += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    closed_ = true;  // the session ended
  }
  MonitorFrame frame;
  while (reader_.Next(frame)) {
    if (frame.type != uint8_t(MonitorFrameType::kStatus)) continue;
    if (std::optional<MonitorStatus> status = DecodeStatus(frame.payload)) {
      status_ = std::move(status);
      status_ms_ = clock_.MonotonicMs();
      changed_ = true;
    }
  }
  Flush();
  return !closed_;
}

bool MonitorWatch::TakeChanged() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

bool MonitorWatch::SendKey(const std::string& key) {
  if (closed_ || !ValidKeyPayload(key)) return false;
  const std::string frame = EncodeKey(key);
  if (unsent_.size() + frame.size() > kMaxUnsentBytes) return false;
  unsent_ += frame;
  return Flush();
}

}  // namespace gabline
