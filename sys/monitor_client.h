// The sysop's side of the monitor: reaching a node's monitor socket, asking
// it who it serves, and attaching the sysop's terminal to it. The node's
// screen is kept in a local screen model and drawn through the terminal
// console; the sysop's keys go to the node as its local keyboard.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "sys/clock.h"
#include "sys/monitor_protocol.h"
#include "terminal/local_screen.h"

namespace gabline {

// The key that detaches the monitor instead of going to the node: Ctrl-].
inline constexpr char kMonitorDetachKey = 0x1D;

// Connects to node `node`'s monitor socket in `dir`. Returns the connected
// descriptor, or -1 (errno set) when no session listens there.
int ConnectMonitor(const std::string& dir, int node);

// Why a node's monitor socket gave no status.
enum class MonitorMiss {
  kNone,           // it answered
  kNobodyListens,  // a socket left by a session that ended
  kOtherAccount,   // another account's socket (or a process of another account behind it)
  kNoAnswer,       // it did not answer in time
};

struct MonitorProbe {
  std::optional<MonitorStatus> status;
  MonitorMiss miss = MonitorMiss::kNone;
  std::string owner;  // kOtherAccount: the socket's owner (its name, or "#" and its uid)
};

// Asks node `node` who it serves, and says why when it cannot tell.
MonitorProbe ProbeMonitor(const std::string& dir, int node, int timeout_ms);

// Asks node `node` who it serves. Nothing when no session listens there,
// the node refuses this account, or it does not answer within `timeout_ms`.
std::optional<MonitorStatus> QueryMonitor(const std::string& dir, int node, int timeout_ms);

// Applies a screen frame from the node (cells, cursor, bell) to `screen`;
// false for any other frame. Malformed frames change nothing.
bool ApplyScreenFrame(const MonitorFrame& frame, LocalScreen& screen);

// Attaches the terminal on standard I/O to node `node` until the sysop
// presses Ctrl-] or the session ends. A shell the node asks for runs in
// this terminal. Messages for the sysop go to `out`. Returns the program's
// exit code: 0 after a detach or the session's end, 1 when the node could
// not be reached or the terminal cannot be used.
int AttachMonitor(const std::string& dir, int node, Clock& clock, std::ostream& out);

}  // namespace gabline
