#include "sys/stdin_keys_console.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"

namespace gabline {

bool PumpKeys(int fd, KeyDecoder& decoder, int64_t now_ms) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  if (poll(&p, 1, 0) <= 0) return true;
  if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return true;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    decoder.Feed(std::string_view(buf, size_t(n)), now_ms);
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return false;
}

StdinKeysConsole::StdinKeysConsole(Clock& clock, int fd) : clock_(clock), fd_(fd) {}

std::string StdinKeysConsole::ReadKey() {
  decoder_.Tick(clock_.MonotonicMs());
  return decoder_.PopKey();
}

bool StdinKeysConsole::KeyWaiting() {
  decoder_.Tick(clock_.MonotonicMs());
  return decoder_.HasKey();
}

std::vector<WaitHandle> StdinKeysConsole::WaitHandles() const {
  if (ended_) return {};
  return {DescriptorHandles::Of(fd_)};
}

void StdinKeysConsole::Service() {
  if (!ended_ && !PumpKeys(fd_, decoder_, clock_.MonotonicMs())) {
    ended_ = true;
    decoder_.Flush();  // an ESC at the very end is a key of its own
  }
  decoder_.Tick(clock_.MonotonicMs());
}

int StdinKeysConsole::NextDeadlineMs() const {
  return decoder_.NextDeadlineMs(clock_.MonotonicMs());
}

}  // namespace gabline
