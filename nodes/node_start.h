// A copy's time on its node, begun and ended the same way for a caller's
// visit and for the bridge: the node taken (the hang-up signals, the node's
// lock, its wake socket, and the start-up cleanup of what an earlier
// session on it left), the room entered (the presence file) and left again
// (the presence file and the lockouts this node placed removed).
#pragma once

#include <string>
#include <vector>

#include "nodes/node_session.h"

namespace gabline {

// Takes node door.session.NodeNumber for `self`: SIGHUP and SIGTERM end the
// session from now on, the node's lock is held (door/node_lock.h: a node
// another live session holds is logged and throws
// DoorError(kErrFileAlreadyOpen) at `lock_location`), the wake socket is
// bound while the lock is held, and StartupCleanup runs. What the door's
// start-up took already (a caller's session takes the lock before it
// touches any file) is kept as it is.
void TakeNode(NodeSession& self, int lock_location);

// Start of a session: removes every file whose extension is this node's
// number (an earlier session's presence file, unread messages, lockouts
// placed against this node, temporary files left for it).
void StartupCleanup(NodeSession& self);

// Creates (or replaces) this node's presence file with its one line, naming
// `alias` and the caller's city (door.session.UserCity): from now on the
// other nodes deliver to this one. `more` are lines after it (a bridge's
// link state, nodes/line_shapes.h), which readers of the first line alone
// never see.
void WritePresenceFile(NodeSession& self, const std::string& alias,
                       const std::vector<std::string>& more = {});

// Quit: removes this node's presence file and the lockouts it placed.
void QuitCleanup(NodeSession& self);

}  // namespace gabline
