#include "sys/irc_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/descriptor_handle.h"
#include "sys/irc_stream.h"
#include "sys/tcp_connect.h"
#include "sys/tls_irc_connection.h"

namespace gabline {
namespace {

class TcpIrcConnection : public IrcStream {
 public:
  explicit TcpIrcConnection(IrcEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
  ~TcpIrcConnection() override { Close(); }

  bool Open(std::string& problem) override {
    Close();
    fd_ = TcpConnect(endpoint_.host, endpoint_.port, endpoint_.open_timeout_ms, problem);
    return fd_ >= 0;
  }
  WaitHandle Handle() const override { return DescriptorHandles::Of(fd_); }
  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    ResetStream();
  }

 protected:
  ssize_t RawRead(char* buf, size_t size, std::string& problem) override {
    ssize_t n = recv(fd_, buf, size, 0);
    if (n > 0) return n;
    if (n == 0) return kClosed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kAgain;
    problem = std::string("cannot read from the server: ") + std::strerror(errno);
    return kFailed;
  }
  ssize_t RawWrite(const char* buf, size_t size, std::string& problem) override {
    ssize_t n = send(fd_, buf, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kAgain;
    problem = std::string("cannot write to the server: ") + std::strerror(errno);
    return kFailed;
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
