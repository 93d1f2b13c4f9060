// The sysop's view's link to one running node: a connection to the node's
// monitor socket in watch mode (sys/monitor_protocol.h), over which the node
// tells its status at once and again whenever it changes, and which carries
// the sysop's keys to it (send back, more or less time). Nothing on it ever
// blocks the view: what the node sends is read when the wait says so, and
// keys wait here, a few at most, until the socket takes them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sys/clock.h"
#include "sys/monitor_protocol.h"
#include "sys/wait_handle.h"

namespace gabline {

// How an attempt to reach a node's monitor socket ended.
enum class MonitorReach {
  kConnected,
  kNobodyListens,  // no socket, or one a session that ended left behind
  kNotAllowed,     // another account's socket (or a process of another account behind it)
};

class MonitorWatch {
 public:
  // Key frames waiting for room in the socket, at most; a key beyond them
  // is refused (the view says so) rather than kept without a bound.
  static constexpr size_t kMaxUnsentBytes = 4096;

  // Connects to node `node`'s socket in `dir` and asks to watch it. Null,
  // with `reach` saying why, when it cannot.
  static std::unique_ptr<MonitorWatch> Open(const std::string& dir, int node, Clock& clock,
                                            MonitorReach& reach);
  ~MonitorWatch();
  MonitorWatch(const MonitorWatch&) = delete;
  MonitorWatch& operator=(const MonitorWatch&) = delete;

  int node() const { return node_; }
  WaitHandle Handle() const;
  // True while keys wait to be sent: the wait should wake when the socket
  // has room.
  bool WantsWrite() const { return !unsent_.empty(); }

  // Reads what the node sent and sends what waits. False once the node has
  // closed the connection (its session ended).
  bool Service();
  // The node's last status (nothing before the first), and when it came
  // (the clock's monotonic milliseconds).
  const std::optional<MonitorStatus>& status() const { return status_; }
  int64_t status_ms() const { return status_ms_; }
  // True once since the last call when a new status came.
  bool TakeChanged();

  // Queues one key (the door's key-string form) for the node; false when
  // too many wait already or the node has gone.
  bool SendKey(const std::string& key);

 private:
  MonitorWatch(int fd, int node, Clock& clock) : fd_(fd), node_(node), clock_(clock) {}
  bool Flush();

  int fd_;
  int node_;
  Clock& clock_;
  bool closed_ = false;
  MonitorFrameReader reader_;
  std::string unsent_;
  std::optional<MonitorStatus> status_;
  int64_t status_ms_ = 0;
  bool changed_ = false;
};

}  // namespace gabline
