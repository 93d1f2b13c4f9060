// The wake-up between nodes on one machine: every session that holds its
// node binds a Unix datagram socket in the door directory ("WAKE5.SCK" for
// node 5), and a sender that has just published a message file for a node
// sends that node one datagram holding the file's name. The file stays the
// message; the datagram is only a hint that saves the recipient a search,
// so every failure to send is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sys/node_socket.h"
#include "sys/status.h"
#include "sys/wait_handle.h"

namespace gabline {

// The socket's name in the door directory for `node` ("WAKE5.SCK"). Its
// extension is not a number, so no node file pattern or clean-up matches it.
std::string WakeSocketName(int node);

// Names of message files for this node that wake datagrams or file events
// told of and no one has looked at yet.
struct HeardMessages {
  // More names than this between two looks: forget them and search.
  static constexpr size_t kMaxNames = 1024;
  std::vector<std::string> names;
  // Some names may have been missed (a full event queue, too many names):
  // only a search of the directory finds them all.
  bool overflow = false;

  void Add(std::string name);
  bool empty() const { return names.empty() && !overflow; }
};

class WakeSocket {
 public:
  // Binds node `node`'s socket in `dir` with owner-only permissions,
  // replacing a socket a dead session left there: call it only while
  // holding the node's lock. Anything else under that name is the sysop's
  // and stays. The socket goes to `out` (null when it cannot be made, and
  // the status says why).
  static Status Open(const std::string& dir, int node, std::unique_ptr<WakeSocket>& out);
  // Closes the socket and removes its name while it is still this one's.
  ~WakeSocket();
  WakeSocket(const WakeSocket&) = delete;
  WakeSocket& operator=(const WakeSocket&) = delete;

  // What to wait on for datagrams.
  WaitHandle Handle() const;
  // Reads every waiting datagram without blocking; each that holds a name
  // `accept` takes goes to `heard`. True when any name was added.
  template <typename Accept>
  bool Drain(const Accept& accept, HeardMessages& heard);

  // Tells node `node` (whose socket is in `dir`) that `name` was published
  // for it, without ever waiting: no socket, no one reading it, a full
  // queue all go unremarked.
  void Send(const std::string& dir, int node, std::string_view name) const;

 private:
  WakeSocket(int fd, std::string path) : fd_(fd), name_(std::move(path)) {}
  // One datagram into `buf`; its length, or -1 when none waits.
  int64_t Receive(char* buf, size_t size) const;

  int fd_ = -1;
  BoundSocketName name_;
};

// As WakeSocket::Send, for a session without a socket of its own.
void SendWake(const std::string& dir, int node, std::string_view name);

template <typename Accept>
bool WakeSocket::Drain(const Accept& accept, HeardMessages& heard) {
  bool any = false;
  char buf[256];
  for (;;) {
    const int64_t n = Receive(buf, sizeof buf);
    if (n < 0) break;
    const std::string_view name(buf, size_t(n));
    // A name, not a path: anything else is not a message file of ours.
    if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != name.npos) continue;
    if (!accept(name)) continue;
    heard.Add(std::string(name));
    any = true;
  }
  return any;
}

}  // namespace gabline
