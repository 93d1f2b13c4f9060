/*
 * Claims the session's node number through LockNodeFile and turns the outcome into a kept
 * descriptor, a warning or a DoorError that stops the session.
 */
#include "door/node_lock.h"

#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline {

void TakeNodeLock(Door& door, int location) {
  if (door.node_lock_fd >= 0) return;  // already ours
  const int node = door.session.NodeNumber;
  int fd = -1;
  int open_err = 0;
  NodeLockResult result;
  try {
    result = LockNodeFile(door.door_dir, node, fd, location, &open_err);
  } catch (const DoorError& e) {
    // The reason is logged from the saved errno, then the error is thrown again with its code,
    // location and text unchanged and the reason added.
    const Status reason =
        LogFileError(door, "lock", door.door_dir + "/" + NodeLockName(node), open_err);
    throw DoorError(e.code(), e.location(), e.what(), reason.text());
  }
  switch (result) {
    case NodeLockResult::kHeld:
      door.node_lock_fd = fd;
      return;
    case NodeLockResult::kUnsupported:
      // node_lock_fd stays negative here, so the session runs on but offers no monitor, wake or
      // message socket.
      SysopLog(door, "Node " + std::to_string(node) +
                         ": the door directory cannot be locked; two sessions on this node "
                         "would not be kept apart");
      return;
    case NodeLockResult::kBusy:
      SysopLog(door, "Node " + std::to_string(node) +
                         " is already in use by another session; this session was refused");
      throw DoorError(kErrFileAlreadyOpen, location, "node " + std::to_string(node) + " busy");
  }
}

}  // namespace gabline
