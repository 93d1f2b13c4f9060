// One live session per node number: an fcntl lock on the node's lock file
// ("NODE5.LCK" in the door directory), taken as soon as the node number is
// known and held until the process ends. Its extension is not a number, so
// no node's start-up cleanup ("*." + node) removes it; it is never deleted,
// since a deleted and re-created file would let two sessions lock two
// different files. A session that dies holds no lock.
#pragma once

#include <string>

#include "door/door.h"

namespace gabline {

// The lock file's name for `node` ("NODE5.LCK").
std::string NodeLockName(int node);

enum class NodeLockResult {
  kHeld,         // this session holds the node
  kBusy,         // another live session holds it
  kUnsupported,  // the file system cannot lock (the session goes on unguarded)
};

// Opens (creating when missing) and locks the node's lock file in `dir`.
// On kHeld `fd` is the open descriptor that keeps the lock; on the other
// results it is -1. A lock file that cannot be opened is a run-time error
// (DoorError) at `location`; `open_errno` (when given) then holds the reason.
NodeLockResult LockNodeFile(const std::string& dir, int node, int& fd, int location,
                            int* open_errno = nullptr);

// Takes the lock for door.session.NodeNumber. A node held by another
// session writes a sysop-log line naming the node and throws
// DoorError(kErrFileAlreadyOpen) at `location` (the error path ends the
// door with "File already OPEN").
void TakeNodeLock(Door& door, int location);

}  // namespace gabline
