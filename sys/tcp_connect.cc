/*
 * Resolves a host name and tries its addresses in order until one connects. The sockets are
 * non-blocking, so an unfinished connect is waited for with a time limit, and a hang-up signal can
 * cut that wait short. Each failed address replaces the status of the one before, and the first
 * success returns at once.
 */
#include "sys/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "sys/hangup_signals.h"

namespace gabline {

Status TcpConnect(const std::string& host, int port, int timeout_ms, int& fd) {
  fd = -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (int err = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); err != 0) {
    return Status::Failure("cannot resolve " + host + ": " + gai_strerror(err));
  }
  // Stays the answer only if the list holds no address to try.
  Status failed = Status::Failure("no address for " + host);
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failed = Status::FromErrno(errno, "cannot make a socket");
      continue;
    }
    int err = 0;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS) {
        // A hang-up signal ends the wait at once.
        const int ready = WaitUnlessHangup(fd, POLLOUT, timeout_ms);
        // Writable only means the attempt has ended: SO_ERROR then puts 0 for a connection, or the
        // reason, such as ECONNREFUSED, in place of the EINPROGRESS still in err.
        socklen_t len = sizeof err;
        if (ready == 0) {
          err = ETIMEDOUT;
        } else if (ready < 0) {
          err = EINTR;
        } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
          err = errno;
        }
      }
    }
    if (err == 0) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      freeaddrinfo(found);
      return Status();
    }
    // Built from err, as errno may have changed since the connect.
    failed = Status::FromErrno(err, "cannot connect to " + host + " port " + service);
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return failed;
}

}  // namespace gabline
