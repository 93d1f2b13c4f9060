// One live session per node number: an fcntl lock on the node's lock file
// ("NODE5.LCK" in the door directory), taken as soon as the node number is
// known and held until the process ends. Its extension is not a number, so
// no node's start-up cleanup ("*." + node) removes it; it is never deleted,
// since a deleted and re-created file would let two sessions lock two
// different files. A session that dies holds no lock.
#pragma once

#include <string>

#include "session/door.h"
#include "sys/node_lock_file.h"

namespace gabline {

// Takes the lock for door.session.NodeNumber. A node held by another
// session writes a sysop-log line naming the node and throws
// DoorError(kErrFileAlreadyOpen) at `location` (the error path ends the
// door with "File already OPEN").
void TakeNodeLock(Door& door, int location);

}  // namespace gabline
