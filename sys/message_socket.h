// Messages handed from one copy of the door to another on the same machine:
// every copy that takes them (each node, the bridge) binds a Unix datagram
// socket of its own in the door directory ("MSG5.SCK" for node 5), and a
// sender that reaches it hands over the whole message in one datagram
// instead of writing that node's message file. Copies that bind only the
// wake socket (older builds) and other programs never have one, so they
// keep getting files. What the datagram says is the node floor's business
// (nodes/message_datagram.h); here it is bytes.
//
// Who can send: the socket is owner-only from the first moment its name
// exists, and writing to a Unix socket needs write permission on it, so only
// this account (and root) reach it. A sender hands a message only to a
// socket that is this account's own and owner-only, so a socket another
// account planted under the name never hears a line; any failure to send is
// the sender's cue to write the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sys/node_socket.h"
#include "sys/status.h"
#include "sys/wait_handle.h"

namespace gabline {

// The socket's name in the door directory for `node` ("MSG5.SCK"): 8.3, and
// its extension is no number, so no node-file pattern or clean-up matches it.
std::string MessageSocketName(int node);

// The largest datagram handed over; a longer message goes by file.
inline constexpr size_t kMaxMessageDatagramBytes = 16 * 1024;

// Datagrams a copy took off its socket and has not handed on yet (a caller
// typing in the editor does not see messages until the prompt). Bounded:
// once full the copy stops reading its socket, the kernel's queue fills and
// senders get EAGAIN, which makes them write files instead.
struct HeldDatagrams {
  static constexpr size_t kMaxCount = 100;
  static constexpr size_t kMaxBytes = 256 * 1024;
  std::deque<std::string> datagrams;  // in the order they arrived
  size_t bytes = 0;

  bool empty() const { return datagrams.empty(); }
  bool full() const { return datagrams.size() >= kMaxCount || bytes >= kMaxBytes; }
  void Add(std::string datagram);
  // Takes every held datagram out, oldest first.
  std::vector<std::string> TakeAll();
};

class MessageSocket {
 public:
  // Binds node `node`'s message socket in `dir`, owner-only, replacing one a
  // dead session left: call it only while holding the node's lock. Anything
  // else under that name is the sysop's and stays. The socket goes to `out`
  // (null when it cannot be made, and the status says why).
  static Status Open(const std::string& dir, int node, std::unique_ptr<MessageSocket>& out);
  // Closes the socket and removes its name while it is still this one's.
  ~MessageSocket();
  MessageSocket(const MessageSocket&) = delete;
  MessageSocket& operator=(const MessageSocket&) = delete;

  // What to wait on for datagrams.
  WaitHandle Handle() const;
  // Moves waiting datagrams into `held` without blocking, until none waits
  // or `held` is full. A datagram longer than kMaxMessageDatagramBytes is
  // dropped (counted in `dropped`). True when any was added.
  bool Drain(HeldDatagrams& held, uint64_t& dropped);
  // Reads and throws away every waiting datagram: what came for an earlier
  // session on this node.
  void Discard();

 private:
  MessageSocket(int fd, std::string path) : fd_(fd), name_(std::move(path)) {}

  int fd_ = -1;
  BoundSocketName name_;
};

// One datagram of a batch for one node; `err` is its outcome: 0 sent, or why
// not (ENOENT no message socket, EACCES not this account's owner-only
// socket, ECONNREFUSED nobody bound to it, EAGAIN its queue or the sender's
// buffers full, ENOBUFS, EMSGSIZE too long, ...).
struct DatagramSend {
  int node = 0;
  std::string_view datagram;
  int err = 0;
};

// How a copy hands datagrams to other copies; tests substitute one that
// fails as a machine can (ENOBUFS, EAGAIN).
class DatagramSender {
 public:
  virtual ~DatagramSender() = default;
  // Sends each entry's datagram to its node's message socket in `dir`, in
  // the order given and never waiting; sets each entry's `err`.
  virtual void Send(const std::string& dir, std::vector<DatagramSend>& sends) = 0;
};

// The machine's sending side: a few unbound datagram sockets, kept for the
// life of the process. A datagram is charged to the socket that sent it until the
// recipient reads it, and a socket's buffer cannot be raised past the
// system's limit (net.core.wmem_max) without privilege, so a fan-out is
// spread over as many sockets as its datagrams need room in; each socket's
// free room is looked at (SIOCOUTQ) before it is given a share.
class MessageSender : public DatagramSender {
 public:
  // The most sockets a sender keeps; a fan-out that would need more sends
  // the rest by file (ENOBUFS).
  static constexpr size_t kMaxSockets = 16;
  // The buffer each socket asks for (the system may give less).
  static constexpr int kSocketBufferBytes = 1 << 20;

  MessageSender() = default;
  ~MessageSender() override;
  MessageSender(const MessageSender&) = delete;
  MessageSender& operator=(const MessageSender&) = delete;

  // Batched with sendmmsg, one address per datagram; only to a socket that
  // is this account's own and owner-only (EACCES otherwise).
  void Send(const std::string& dir, std::vector<DatagramSend>& sends) override;

  // What a datagram of `size` bytes costs the sending socket's buffer until
  // it is read, rounded up (the kernel's buffer for it and its bookkeeping).
  static size_t Charge(size_t size);

 private:
  struct Socket {
    int fd = -1;
    size_t buffer = 0;  // the buffer the system granted
  };
  // The socket `index` (made when it is the next one), or null.
  Socket* SocketAt(size_t index);
  std::vector<Socket> sockets_;
};

}  // namespace gabline
