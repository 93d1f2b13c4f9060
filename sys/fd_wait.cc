/*
 * Polls the listed descriptors together and hands each result back by index.
 */
#include "sys/fd_wait.h"

#include <poll.h>

#include <cstddef>

namespace gabline {

int WaitOnFds(std::vector<FdWait>& fds, int timeout_ms) {
  std::vector<pollfd> set;
  for (FdWait& f : fds) {
    f.ready = false;
    set.push_back(pollfd{f.fd, short(f.fd < 0 ? 0 : POLLIN | (f.write ? POLLOUT : 0)), 0});
  }
  const int n = poll(set.data(), set.size(), timeout_ms);
  if (n <= 0) return 0;
  // Errors and hang-ups count as ready too, since poll() reports them unasked.
  for (size_t i = 0; i < fds.size(); ++i) fds[i].ready = fds[i].fd >= 0 && set[i].revents != 0;
  return n;
}

}  // namespace gabline
