// The node's side of the sysop monitor: a local console that stands in
// front of the node's own (a terminal in gabline LOCAL, nothing on a
// headless node) and also offers the local screen and the local keyboard on
// a Unix-domain socket in the door directory ("MON5.SCK" for node 5). Every
// attached monitor gets the whole screen once and then what changed; a
// watcher (the sysop's view) gets the node's status once and again on
// every change. Their keys come out of ReadKey() as local keys, none ever
// dropped: while kMaxKeys wait, the monitors are not read. Only the account
// the door runs as, or root, may connect. The node never waits for a
// monitor: one that stops reading gets nothing more until it has read what
// was queued, and then a full redraw.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sys/clock.h"
#include "sys/local_console.h"
#include "sys/monitor_protocol.h"
#include "sys/status.h"
#include "terminal/local_screen.h"

namespace gabline {

// The socket's name in the door directory for `node` ("MON5.SCK"). Its
// extension is not a number, so no node file pattern or clean-up matches it.
std::string MonitorSocketName(int node);

// True when a peer running as account `peer` may watch a node run as
// account `self` (accounts by their user id): the same account, or root.
bool PeerAllowed(int64_t peer, int64_t self);

// Finds the user id of the process at the other end of connected socket
// `fd`; false when it cannot be told (the connection is then refused).
using PeerUidLookup = std::function<bool(int fd, int64_t& uid)>;
// The real lookup: the kernel's SO_PEERCRED.
bool SocketPeerUid(int fd, int64_t& uid);

class MonitorServer : public LocalConsole {
 public:
  // Most monitors served at once; further connections are closed at once.
  static constexpr int kMaxMonitors = 8;
  // Bytes queued for one monitor beyond which it gets nothing new until it
  // has read them (then a full redraw).
  static constexpr size_t kMaxBacklog = 64 * 1024;
  // A connection that has not said hello within this time is closed.
  static constexpr int64_t kHelloTimeoutMs = 5000;
  // Local keys from monitors waiting to be read, at most; more wait unread
  // in the monitors' sockets.
  static constexpr size_t kMaxKeys = 64;

  using StatusSource = std::function<MonitorStatus()>;

  // Binds the node's socket in directory `dir` (replacing whatever socket
  // of a dead session is there: call this only while holding the node's
  // lock) with owner-only permissions and listens on it. `inner` is the
  // console the server stands in front of; it must outlive the server
  // unless handed over with Keep(). `status` answers what a monitor is told
  // on connect (and a watcher on every change: it is asked before each wait
  // while one watches). The server goes to `out` (null when the socket cannot be
  // made, and the status says why).
  static Status Open(const std::string& dir, int node, LocalConsole& inner, Clock& clock,
                     StatusSource status, std::unique_ptr<MonitorServer>& out);
  ~MonitorServer() override;

  // Makes the server own the inner console.
  void Keep(std::unique_ptr<LocalConsole> inner) { owned_inner_ = std::move(inner); }
  // Replaces the credential lookup (tests).
  void SetPeerLookup(PeerUidLookup lookup) { peer_lookup_ = std::move(lookup); }
  // While a monitor's shell runs, RunShell() gives up when this says so (the
  // caller hung up).
  void SetInterruptCheck(std::function<bool()> check) { interrupted_ = std::move(check); }

  // The inner console shows the screen as `show` says; monitors always get
  // it, since a sysop attached on purpose.
  void Present(const LocalScreen& screen, bool show) override;
  // The inner console's keys first, then the monitors' in arrival order.
  std::string ReadKey() override;
  bool KeyWaiting() override;
  std::vector<WaitHandle> WaitHandles() const override;
  // Accepts connections, reads monitors' frames, sends what is queued.
  void Service() override;
  int NextDeadlineMs() const override;
  // When the last key read came from a monitor, asks that monitor to run
  // the shell in its own terminal and serves the socket until the monitor
  // says the shell ended, detaches, or the interrupt check fires. When the
  // key came from the inner console, that console runs the shell.
  bool RunShell() override;
  // Shuts the inner console down, closes every connection and removes the
  // socket. A second call does nothing.
  void Shutdown() override;
  bool InputEnded() const override { return inner_.InputEnded(); }

  // The path of the socket (for tests and logs).
  const std::string& socket_path() const { return path_; }
  // Monitors attached now.
  int attached_count() const;

 private:
  struct Monitor;
  MonitorServer(LocalConsole& inner, Clock& clock, StatusSource status, int listen_fd,
                std::string path);
  void AcceptAll();
  void ReadFrom(Monitor& m);
  bool KeysFull() const;
  // Takes m's frames already read while there is room for their keys.
  void TakeFrames(Monitor& m);
  void TakeAllBuffered();
  void TakeFrame(Monitor& m, const MonitorFrame& frame);
  // Sends a watcher `status` when it differs from what it was sent.
  void UpdateWatcher(Monitor& m, const MonitorStatus& status);
  void Queue(Monitor& m, const std::string& bytes);
  void Flush(Monitor& m);
  void Update(Monitor& m);
  void UpdateAll();
  void DropClosed();
  Monitor* Find(uint64_t id);

  LocalConsole& inner_;
  std::unique_ptr<LocalConsole> owned_inner_;
  Clock& clock_;
  StatusSource status_;
  PeerUidLookup peer_lookup_ = SocketPeerUid;
  std::function<bool()> interrupted_;
  int listen_fd_;
  std::string path_;
  // The socket's device and inode, to tell it from a later one by its name.
  uint64_t socket_dev_ = 0;
  uint64_t socket_ino_ = 0;
  std::vector<std::unique_ptr<Monitor>> monitors_;
  uint64_t next_id_ = 1;
  struct PendingKey {
    std::string key;
    uint64_t from;
  };
  std::deque<PendingKey> keys_;
  uint64_t last_key_from_ = 0;  // 0: the inner console
  bool in_shell_ = false;
  const LocalScreen* screen_ = nullptr;  // the model last presented
  bool shut_ = false;
};

}  // namespace gabline
