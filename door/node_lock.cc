/*
 * Guards a node number with a write lock on a file. LockNodeFile opens, checks and locks without
 * touching the session; TakeNodeLock turns its result into a stored descriptor, a log line or an
 * exception. An fcntl lock belongs to the process and is dropped when the process closes any
 * descriptor of that file, so nothing else in the process may open and close the lock file while
 * the node is held.
 */
#include "door/node_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/door_exit.h"
#include "door/file_failure.h"
#include "sys/door_error.h"

namespace gabline {

std::string NodeLockName(int node) { return "NODE" + std::to_string(node) + ".LCK"; }

NodeLockResult LockNodeFile(const std::string& dir, int node, int& fd, int location,
                            int* open_errno) {
  fd = -1;
  const std::string path = dir + "/" + NodeLockName(node);
  // Never through a link: a planted NODE3.LCK link would have the door
  // create or lock a file elsewhere.
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0660);
  if (f < 0) {
    const int err = errno;
    if (open_errno != nullptr) *open_errno = err;
    ThrowErrno(err, location, "node lock " + path);
  }
  struct stat st;
  // O_NOFOLLOW refuses only links; a FIFO or a device could still open, so the type is checked on
  // the descriptor itself.
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    if (open_errno != nullptr) *open_errno = kErrNotRegularFile;
    ThrowErrno(kErrNotRegularFile, location, "node lock " + path + " is not a plain file");
  }
  // The zeroed l_start and l_len mean from the first byte to the end however long the file is, so
  // an empty file locks too.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file
  if (::fcntl(f, F_SETLK, &lock) == 0) {
    fd = f;
    return NodeLockResult::kHeld;
  }
  // Saved before close, which may change errno. POSIX allows either EACCES or EAGAIN for a lock
  // held elsewhere.
  int err = errno;
  ::close(f);
  if (err == EACCES || err == EAGAIN) return NodeLockResult::kBusy;
  return NodeLockResult::kUnsupported;
}

void TakeNodeLock(Door& door, int location) {
  if (door.node_lock_fd >= 0) return;  // already ours
  const int node = door.session.NodeNumber;
  int fd = -1;
  int open_err = 0;
  NodeLockResult result;
  try {
    result = LockNodeFile(door.door_dir, node, fd, location, &open_err);
  } catch (const DoorError&) {
    LogFileError(door, "lock", door.door_dir + "/" + NodeLockName(node), open_err);
    throw;
  }
  switch (result) {
    case NodeLockResult::kHeld:
      door.node_lock_fd = fd;
      return;
    // node_lock_fd stays negative here, so a later call tries again.
    case NodeLockResult::kUnsupported:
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
