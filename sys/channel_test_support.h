// Helpers for the caller channel tests: a pseudo terminal pair and reading
// what arrives on a descriptor or a channel within a time.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "sys/caller_channel.h"
#include "sys/descriptor_handle.h"

namespace gabline::testing_support {

// A pseudo terminal: `master` is the caller's terminal, `slave` the door's.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slave_path;
  Pty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) slave_path = name;
  }
  ~Pty() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
};

inline void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

// What arrives on `fd` until nothing more came for `quiet_ms`.
inline std::string ReadFor(int fd, int quiet_ms = 150) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0 || !(p.revents & POLLIN)) return got;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, size_t(n));
  }
}

// The keys the channel yields until none came for `quiet_ms`.
inline std::string KeysFor(CallerChannel& ch, int quiet_ms = 150) {
  std::string keys;
  for (;;) {
    while (ch.ComCharWaiting()) keys.push_back(char(ch.ComReadChar()));
    pollfd p{DescriptorHandles::Descriptor(ch.InputHandle()), POLLIN, 0};
    if (p.fd < 0 || poll(&p, 1, quiet_ms) <= 0) {
      while (ch.ComCharWaiting()) keys.push_back(char(ch.ComReadChar()));
      return keys;
    }
    if (!ch.ComCharWaiting() && ch.ComCarrierLost()) return keys;
  }
}

}  // namespace gabline::testing_support
