// The Unix-domain sockets a session offers in the door directory (the
// monitor's and the wake socket): named relative to the directory, so a long
// door directory never meets the socket address's length limit, and
// owner-only from the first moment the name exists.
#pragma once

#include <string>

#include "sys/status.h"

namespace gabline {

// Makes a socket of `type` (SOCK_STREAM or SOCK_DGRAM, non-blocking,
// close-on-exec) bound to `name` in `dir`. A socket already there is a dead
// session's (the caller holds the node's lock) and is replaced; anything
// else by that name is the sysop's and stays. The descriptor goes to `fd`
// (-1 on a failure, which the status tells).
Status OpenNodeSocket(const std::string& dir, const std::string& name, int type, int& fd);

}  // namespace gabline
