/*
 * Picks plain TCP or TLS for an endpoint and implements the plain side. IrcStream's loops call the
 * raw read and write, which report success with zero bytes when the socket has nothing now, and a
 * failure when the link is over. Opening first closes an earlier socket and drops its queued
 * bytes.
 */
#include "sys/irc_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "sys/descriptor_handle.h"
#include "sys/irc_stream.h"
#include "sys/tcp_connect.h"
#include "sys/tls_irc_connection.h"

namespace gabline {
namespace {

// A non-blocking socket's "nothing now": try again after poll.
bool Again(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

class TcpIrcConnection : public IrcStream {
 public:
  explicit TcpIrcConnection(IrcEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
  ~TcpIrcConnection() override { Close(); }

  Status Open() override {
    Close();
    return TcpConnect(endpoint_.host, endpoint_.port, endpoint_.open_timeout_ms, fd_);
  }
  WaitHandle Handle() const override { return DescriptorHandles::Of(fd_); }
  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    ResetStream();
  }

 protected:
  Status RawRead(char* buf, size_t size, size_t& moved) override {
    moved = 0;
    const ssize_t n = recv(fd_, buf, size, 0);
    if (n > 0) moved = size_t(n);
    // A zero from recv is the peer's orderly close; passed on as zero bytes moved, it would look
    // like an idle link to Receive.
    if (n == 0) return Closed();
    if (n >= 0 || Again(errno)) return Status();
    return Status::FromErrno(errno, "cannot read from the server");
  }
  Status RawWrite(const char* buf, size_t size, size_t& moved) override {
    moved = 0;
    // A peer that is gone gives EPIPE here instead of raising SIGPIPE.
    const ssize_t n = send(fd_, buf, size, MSG_NOSIGNAL);
    if (n >= 0) moved = size_t(n);
    if (n >= 0 || Again(errno)) return Status();
    return Status::FromErrno(errno, "cannot write to the server");
  }

 private:
  IrcEndpoint endpoint_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<IrcConnection> MakeIrcConnection(const IrcEndpoint& endpoint) {
  if (endpoint.tls) return MakeTlsIrcConnection(endpoint);
  return std::make_unique<TcpIrcConnection>(endpoint);
}

}  // namespace gabline
