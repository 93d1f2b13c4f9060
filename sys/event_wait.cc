/*
 * Both waits go through PollOnce, which polls the caller's descriptors together with the hang-up
 * signal pipe. The system wait blocks there for the timeout, while the clock wait only looks and
 * then spends the timeout on its clock.
 */
#include "sys/event_wait.h"

#include <poll.h>

#include <cstddef>

#include "sys/hangup_signals.h"

namespace gabline {
namespace {

// One poll() on `fds` and the signal pipe with `timeout_ms` (0: a look).
WaitResult PollOnce(std::vector<WaitFd>& fds, int timeout_ms) {
  // Entry i of the set mirrors fds[i] and the signal pipe comes last; the loop and back() below
  // depend on that order.
  std::vector<pollfd> set;
  set.reserve(fds.size() + 1);
  for (const WaitFd& w : fds) set.push_back(pollfd{w.fd, short(w.input ? POLLIN : POLLRDHUP), 0});
  const int signal_fd = HangupSignalFd();
  if (signal_fd >= 0) set.push_back(pollfd{signal_fd, POLLIN, 0});
  WaitResult result;
  if (poll(set.data(), nfds_t(set.size()), timeout_ms) <= 0) return result;  // EINTR: a signal
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // Any event counts, since poll reports POLLHUP and POLLERR even when they were not requested.
    fds[i].ready = set[i].revents != 0;
    if (fds[i].ready) ++result.ready;
  }
  if (signal_fd >= 0 && set.back().revents != 0) {
    // Left unread, the pipe would stay readable and end the next wait at once.
    DrainHangupSignalFd();
    result.signalled = true;
  }
  return result;
}

}  // namespace

WaitResult SystemEventWait::Wait(std::vector<WaitFd>& fds, int timeout_ms) {
  // A negative timeout would make poll block without limit, so it becomes a plain look.
  return PollOnce(fds, timeout_ms < 0 ? 0 : timeout_ms);
}

WaitResult ClockEventWait::Wait(std::vector<WaitFd>& fds, int timeout_ms) {
  WaitResult result = PollOnce(fds, 0);
  if (result.ready == 0 && !result.signalled) clock_.SleepMs(timeout_ms < 0 ? 0 : timeout_ms);
  return result;
}

EventWait& DefaultEventWait() {
  static SystemEventWait wait;
  return wait;
}

}  // namespace gabline
