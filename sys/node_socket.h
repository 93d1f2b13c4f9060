// The Unix-domain sockets a session offers in the door directory (the
// monitor's, the wake socket and the message socket): named relative to the directory, so a long
// door directory never meets the socket address's length limit, and
// owner-only from the first moment the name exists.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace gabline {

// Makes a socket of `type` (SOCK_STREAM or SOCK_DGRAM, non-blocking,
// close-on-exec) bound to `name` in `dir`. A socket already there is a dead
// session's (the caller holds the node's lock) and is replaced; anything
// else by that name is the sysop's and stays. The descriptor goes to `fd`
// (-1 on a failure, which the status tells).
Status OpenNodeSocket(const std::string& dir, const std::string& name, int type, int& fd);

// The name a session's socket was bound under, and which socket it named
// then: a later session on the node may have bound its own under the name,
// so the name is removed only while it still names this one.
class BoundSocketName {
 public:
  BoundSocketName() = default;
  // Notes the socket `path` names now.
  explicit BoundSocketName(std::string path);
  // Removes the name while it is still the socket noted.
  void Remove() const;

 private:
  std::string path_;
  uint64_t dev_ = 0;
  uint64_t ino_ = 0;
};

}  // namespace gabline
