// Waiting on a few descriptors at once, for a process with more than one
// thing to listen to (the bridge: its IRC link, its wake socket and the
// door directory's change notification).
#pragma once

#include <vector>

namespace gabline {

struct FdWait {
  int fd = -1;         // -1: left out
  bool write = false;  // wait for room to write as well as for input
  bool ready = false;  // set by WaitOnFds: something happened on it
};

// Waits up to `timeout_ms` for any of `fds`; a signal ends the wait early.
// Returns the number of ready descriptors (0 on a time-out or a signal).
int WaitOnFds(std::vector<FdWait>& fds, int timeout_ms);

}  // namespace gabline
