// Whom the sysop's monitor talks to: a socket under a node's monitor name
// is trusted only when the process behind it runs as the monitor's own
// account or root (and, for a monitor run as root, as the owner of the door
// directory). Any local account that can write the door directory could
// otherwise plant a socket there, have it listed, send escape sequences to
// the sysop's terminal and read the keys the sysop types into it.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace gabline {

// The accounts (by user id) a monitor run as `monitor_uid` trusts for a
// door directory owned by `dir_owner`.
bool MonitorTrustsPeer(int64_t peer_uid, int64_t monitor_uid, int64_t dir_owner);

// Success when the socket name `name` in `dir` is a socket itself (not a
// link to one elsewhere) and the process at the other end of the connected
// socket `fd` is trusted; otherwise the status says what is wrong.
Status CheckMonitorPeer(int fd, const std::string& dir, const std::string& name);

// True when this process may act on the room of door directory `dir` from
// the sysop's view (send callers back, ban, say a line): it runs as the
// directory's owner, the account the door runs as, or as root, as a node
// lets only those attach.
bool MonitorMayAct(const std::string& dir);

// `text` for the sysop's terminal: control bytes (C0, DEL and C1) become '?'.
std::string TerminalSafe(const std::string& text);

}  // namespace gabline
