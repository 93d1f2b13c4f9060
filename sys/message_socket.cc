#include "sys/message_socket.h"

#include <errno.h>
#include <linux/sockios.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "sys/descriptor_handle.h"
#include "sys/monitor_protocol.h"
#include "sys/node_socket.h"

namespace gabline {
namespace {

// Why `path` is no message socket to hand a line to: 0 when it is this
// account's own socket that nobody else may write to. A link planted under
// the name would carry the line elsewhere, and a socket of another account
// (or one open to others) may belong to anyone: neither is sent to.
int TargetProblem(const char* path) {
  struct stat st {};
  if (lstat(path, &st) != 0) return errno;
  if (!S_ISSOCK(st.st_mode)) return ENOTSOCK;
  static const uid_t this_account = geteuid();  // never changes while the door runs
  if (st.st_uid != this_account || (st.st_mode & 077) != 0) return EACCES;
  return 0;
}

// The smallest power of two at least `n`.
size_t RoundUpPow2(size_t n) {
  size_t p = 512;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

std::string MessageSocketName(int node) { return "MSG" + std::to_string(node) + ".SCK"; }

void HeldDatagrams::Add(std::string datagram) {
  bytes += datagram.size();
  datagrams.push_back(std::move(datagram));
}

std::vector<std::string> HeldDatagrams::TakeAll() {
  std::vector<std::string> out(std::make_move_iterator(datagrams.begin()),
                               std::make_move_iterator(datagrams.end()));
  datagrams.clear();
  bytes = 0;
  return out;
}

Status MessageSocket::Open(const std::string& dir, int node, std::unique_ptr<MessageSocket>& out) {
  out.reset();
  const std::string name = MessageSocketName(node);
  int fd = -1;
  if (Status opened = OpenNodeSocket(dir, name, SOCK_DGRAM, fd); !opened.ok()) return opened;
  out.reset(new MessageSocket(fd, (dir.empty() ? std::string(".") : dir) + "/" + name));
  return Status();
}

MessageSocket::~MessageSocket() {
  if (fd_ >= 0) close(fd_);
  name_.Remove();
}

WaitHandle MessageSocket::Handle() const { return DescriptorHandles::Of(fd_); }

bool MessageSocket::Drain(HeldDatagrams& held, uint64_t& dropped) {
  // Several datagrams a call: a wake-up mostly finds one, and learns in the
  // same call that no more wait.
  constexpr size_t kAtOnce = 8;
  static char bufs[kAtOnce][kMaxMessageDatagramBytes];
  bool any = false;
  while (!held.full()) {
    const size_t room = std::min(kAtOnce, HeldDatagrams::kMaxCount - held.datagrams.size());
    mmsghdr msgs[kAtOnce] = {};
    iovec iov[kAtOnce];
    for (size_t i = 0; i < room; ++i) {
      iov[i] = iovec{bufs[i], sizeof bufs[i]};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    const int n = recvmmsg(fd_, msgs, unsigned(room), MSG_DONTWAIT, nullptr);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      // Longer than the largest datagram: cut short, so no message.
      if (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) {
        ++dropped;
        continue;
      }
      held.Add(std::string(bufs[i], msgs[i].msg_len));
      any = true;
    }
    if (size_t(n) < room) break;  // nothing more waits
  }
  return any;
}

void MessageSocket::Discard() {
  char byte;
  for (;;) {
    const ssize_t n = recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && errno != EINTR) return;
  }
}

MessageSender::~MessageSender() {
  for (const Socket& s : sockets_) close(s.fd);
}

size_t MessageSender::Charge(size_t size) {
  // The kernel keeps a datagram in a buffer of the next power of two above
  // its size and a few hundred bytes of bookkeeping, plus the buffer's head
  // (measured on Linux 6: 100 bytes cost 768, 1,500 cost 2,304, 8,000 cost
  // 16,640): rounded up further, so the estimate is never short.
  return RoundUpPow2(size + 384) + 512;
}

MessageSender::Socket* MessageSender::SocketAt(size_t index) {
  if (index < sockets_.size()) return &sockets_[index];
  if (index != sockets_.size() || index >= kMaxSockets) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  int want = kSocketBufferBytes;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &want, sizeof want);
  int granted = 0;
  socklen_t len = sizeof granted;
  if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &granted, &len) != 0 || granted <= 0) granted = 0;
  sockets_.push_back(Socket{fd, size_t(granted)});
  return &sockets_.back();
}

void MessageSender::Send(const std::string& dir, std::vector<DatagramSend>& sends) {
  if (sends.empty()) return;
  const std::string base = dir.empty() ? std::string(".") : dir;
  std::vector<sockaddr_un> addrs(sends.size());
  // A door directory too long for a socket address: its names are used
  // relative to it, from inside it.
  const bool relative = base.size() + 12 >= sizeof addrs[0].sun_path;
  auto run = [&] {
    // Each datagram's socket, chosen by room: the first sockets fill first,
    // so the first recipients go first.
    std::vector<size_t> room;
    std::vector<int> owner(sends.size(), -1);
    size_t current = 0;
    for (size_t i = 0; i < sends.size(); ++i) {
      DatagramSend& s = sends[i];
      s.err = 0;
      if (s.datagram.size() > kMaxMessageDatagramBytes) {
        s.err = EMSGSIZE;
        continue;
      }
      const std::string target =
          (relative ? std::string() : base + "/") + MessageSocketName(s.node);
      if (target.size() >= sizeof addrs[i].sun_path) {
        s.err = ENAMETOOLONG;
        continue;
      }
      addrs[i].sun_family = AF_UNIX;
      memcpy(addrs[i].sun_path, target.c_str(), target.size() + 1);
      if (int problem = TargetProblem(addrs[i].sun_path); problem != 0) {
        s.err = problem;
        continue;
      }
      const size_t charge = Charge(s.datagram.size());
      for (;;) {
        Socket* socket = SocketAt(current);
        if (socket == nullptr) break;
        if (room.size() <= current) {
          int queued = 0;
          if (ioctl(socket->fd, SIOCOUTQ, &queued) != 0 || queued < 0) queued = int(socket->buffer);
          room.push_back(socket->buffer > size_t(queued) ? socket->buffer - size_t(queued) : 0);
        }
        if (room[current] >= charge) {
          room[current] -= charge;
          owner[i] = int(current);
          break;
        }
        ++current;
      }
      if (owner[i] < 0) s.err = ENOBUFS;
    }
    std::vector<mmsghdr> msgs(sends.size());
    std::vector<iovec> iovs(sends.size());
    for (size_t first = 0; first < sends.size();) {
      if (owner[first] < 0) {
        ++first;
        continue;
      }
      // The run of datagrams given to one socket, in order.
      size_t end = first;
      std::vector<size_t> batch;
      while (end < sends.size() && (owner[end] < 0 || owner[end] == owner[first])) {
        if (owner[end] >= 0) batch.push_back(end);
        ++end;
      }
      for (size_t k = 0; k < batch.size(); ++k) {
        const size_t i = batch[k];
        iovs[k] = iovec{const_cast<char*>(sends[i].datagram.data()), sends[i].datagram.size()};
        msgs[k] = mmsghdr{};
        msgs[k].msg_hdr.msg_name = &addrs[i];
        msgs[k].msg_hdr.msg_namelen = sizeof addrs[i];
        msgs[k].msg_hdr.msg_iov = &iovs[k];
        msgs[k].msg_hdr.msg_iovlen = 1;
      }
      const int fd = sockets_[size_t(owner[first])].fd;
      for (size_t k = 0; k < batch.size();) {
        const int n =
            sendmmsg(fd, &msgs[k], unsigned(batch.size() - k), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
          k += size_t(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          // The first datagram of the rest failed: its error is its own.
          sends[batch[k]].err = n < 0 ? errno : EAGAIN;
          ++k;
        }
      }
      first = end;
    }
    return true;
  };
  // Unsent unless the run says otherwise (a directory that cannot be
  // entered leaves every datagram unsent).
  for (DatagramSend& s : sends) s.err = ENOENT;
  if (relative) {
    InDirectory(base, run);
  } else {
    run();
  }
}

}  // namespace gabline
