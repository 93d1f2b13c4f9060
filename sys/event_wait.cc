#include "sys/event_wait.h"

#include <poll.h>

#include <cstddef>

#include "sys/descriptor_handle.h"
#include "sys/hangup_signals.h"

namespace gabline {
namespace {

// The poll() events a handle of a wait asks for.
short EventsOf(const WaitOn& w) {
  short events = w.input ? POLLIN : POLLRDHUP;
  if (w.write) events |= POLLOUT;
  return events;
}

// One poll() on `items` and the signal pipe with `timeout_ms` (0: a look).
WaitResult PollOnce(std::vector<WaitOn>& items, int timeout_ms) {
  std::vector<pollfd> set;
  set.reserve(items.size() + 1);
  for (WaitOn& w : items) {
    w.ready = false;
    // A descriptor of -1 is left out by poll() itself.
    set.push_back(pollfd{DescriptorHandles::Descriptor(w.handle), EventsOf(w), 0});
  }
  const int signal_fd = HangupSignalFd();
  if (signal_fd >= 0) set.push_back(pollfd{signal_fd, POLLIN, 0});
  WaitResult result;
  if (poll(set.data(), nfds_t(set.size()), timeout_ms) <= 0) return result;  // EINTR: a signal
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].ready = set[i].fd >= 0 && set[i].revents != 0;
    if (items[i].ready) ++result.ready;
  }
  if (signal_fd >= 0 && set.back().revents != 0) {
    DrainHangupSignalFd();
    result.signalled = true;
  }
  return result;
}

}  // namespace

WaitResult SystemEventWait::Wait(std::vector<WaitOn>& items, int timeout_ms) {
  return PollOnce(items, timeout_ms < 0 ? 0 : timeout_ms);
}

EventWait& DefaultEventWait() {
  static SystemEventWait wait;
  return wait;
}

}  // namespace gabline
