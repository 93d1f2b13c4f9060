#include "sys/wake_socket.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"
#include "sys/monitor_protocol.h"
#include "sys/node_socket.h"

namespace gabline {
namespace {

// Sends `name` from `fd` to `target` inside `dir`. The name is used
// relative to the directory when the whole path would not fit a socket
// address.
void SendTo(int fd, const std::string& dir, const std::string& target, std::string_view name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string full = (dir.empty() ? std::string(".") : dir) + "/" + target;
  auto send = [&](const std::string& where) {
    // A link planted under the socket's name would carry the name
    // elsewhere: only a socket itself is sent to.
    struct stat st {};
    if (lstat(where.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return true;
    memcpy(addr.sun_path, where.c_str(), where.size() + 1);
    // ENOENT, ECONNREFUSED (a dead session's socket), EAGAIN (a queue
    // nobody reads): the recipient finds the file by its search instead.
    (void)sendto(fd, name.data(), name.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return true;
  };
  if (full.size() < sizeof addr.sun_path) {
    send(full);
  } else if (target.size() < sizeof addr.sun_path) {
    InDirectory(dir, [&] { return send(target); });
  }
}

}  // namespace

std::string WakeSocketName(int node) { return "WAKE" + std::to_string(node) + ".SCK"; }

void HeardMessages::Add(std::string name) {
  if (overflow) return;
  if (names.size() >= kMaxNames) {
    names.clear();
    overflow = true;
    return;
  }
  names.push_back(std::move(name));
}

WaitHandle WakeSocket::Handle() const { return DescriptorHandles::Of(fd_); }

Status WakeSocket::Open(const std::string& dir, int node, std::unique_ptr<WakeSocket>& out) {
  out.reset();
  const std::string name = WakeSocketName(node);
  int fd = -1;
  if (Status opened = OpenNodeSocket(dir, name, SOCK_DGRAM, fd); !opened.ok()) return opened;
  out.reset(new WakeSocket(fd, (dir.empty() ? std::string(".") : dir) + "/" + name));
  return Status();
}

WakeSocket::~WakeSocket() {
  if (fd_ >= 0) close(fd_);
  name_.Remove();
}

int64_t WakeSocket::Receive(char* buf, size_t size) const {
  for (;;) {
    const ssize_t n = recv(fd_, buf, size, MSG_DONTWAIT | MSG_TRUNC);
    if (n >= 0) return n > ssize_t(size) ? 0 : n;  // too long: dropped as empty
    if (errno != EINTR) return -1;
  }
}

void WakeSocket::Send(const std::string& dir, int node, std::string_view name) const {
  SendTo(fd_, dir, WakeSocketName(node), name);
}

void SendWake(const std::string& dir, int node, std::string_view name) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  SendTo(fd, dir, WakeSocketName(node), name);
  close(fd);
}

}  // namespace gabline
