/*
 * Turns bytes from a descriptor into keys through a decoder. Service pumps in what has arrived,
 * while ReadKey and KeyWaiting only advance the decoder's clock and look at what it holds, so no
 * new bytes are read without Service.
 */
#include "sys/stdin_keys_console.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"

namespace gabline {

namespace {

// False when the input has ended.
bool ReadWaitingKeys(int fd, KeyDecoder& decoder, int64_t now_ms) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  if (poll(&p, 1, 0) <= 0) return true;
  // Hang-up and error go on to read, which drains what is left and then tells the end.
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

}  // namespace

void PumpKeys(int fd, KeyDecoder& decoder, bool& ended, int64_t now_ms) {
  if (!ended && !ReadWaitingKeys(fd, decoder, now_ms)) {
    ended = true;
    decoder.Flush();
  }
  decoder.Tick(now_ms);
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
  // An ended descriptor stays ready, so handing it out would wake the wait again and again.
  if (ended_) return {};
  return {DescriptorHandles::Of(fd_)};
}

void StdinKeysConsole::Service() { PumpKeys(fd_, decoder_, ended_, clock_.MonotonicMs()); }

int StdinKeysConsole::NextDeadlineMs() const {
  return decoder_.NextDeadlineMs(clock_.MonotonicMs());
}

}  // namespace gabline
