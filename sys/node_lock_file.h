// The node's lock file ("NODE5.LCK" in the door directory) and its fcntl
// lock: the operating system's half of "one live session per node". The
// lock is held for as long as the descriptor stays open; a process that
// dies holds none.
#pragma once

#include <string>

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

}  // namespace gabline
