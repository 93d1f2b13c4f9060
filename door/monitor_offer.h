// The node's side of the sysop monitor, set up once the session holds its
// node: the local console is put behind a monitor server, so the local
// screen and keyboard are offered on the node's socket in the door
// directory.
#pragma once

#include "session/door.h"
#include "sys/monitor_protocol.h"

namespace gabline {

// What this node tells a monitor about itself now: the caller, the time
// left, what the caller is doing, the idle time, the line and the terminal.
MonitorStatus NodeStatus(Door& door);

// Puts door.io.console behind a monitor server for door.session.NodeNumber
// (the server owns the console from then on). Only a session that holds
// its node's lock offers the monitor, since making the socket replaces
// whatever a dead session left; without the lock, or when the socket cannot
// be made, the node runs on without a monitor and the sysop log says why.
void OfferMonitor(Door& door);

// Binds the node's wake socket (door.wake), replacing a dead session's;
// like the monitor, only while holding the node's lock. Without it the
// node runs on, found by its directory watch, and the sysop log says why.
void OfferWakeSocket(Door& door);

// Binds the node's message socket (door.messages) in the same way: other
// copies then hand this node whole messages instead of writing its files.
// Without it they write files, and the sysop log says why.
void OfferMessageSocket(Door& door);

}  // namespace gabline
