#include "door/node_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/door_exit.h"
#include "sys/door_error.h"

namespace gabline {

std::string NodeLockName(int node) { return "NODE" + std::to_string(node) + ".LCK"; }

NodeLockResult LockNodeFile(const std::string& dir, int node, int& fd, int location) {
  fd = -1;
  const std::string path = dir + "/" + NodeLockName(node);
  // Never through a link: a planted NODE3.LCK link would have the door
  // create or lock a file elsewhere.
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0660);
  if (f < 0) ThrowErrno(errno, location, "node lock " + path);
  struct stat st;
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    ThrowErrno(kErrNotRegularFile, location, "node lock " + path + " is not a plain file");
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file
  if (::fcntl(f, F_SETLK, &lock) == 0) {
    fd = f;
    return NodeLockResult::kHeld;
  }
  int err = errno;
  ::close(f);
  if (err == EACCES || err == EAGAIN) return NodeLockResult::kBusy;
  return NodeLockResult::kUnsupported;
}

void TakeNodeLock(Door& door, int location) {
  if (door.node_lock_fd >= 0) return;  // already ours
  const int node = door.session.NodeNumber;
  int fd = -1;
  NodeLockResult result;
  try {
    result = LockNodeFile(door.door_dir, node, fd, location);
  } catch (const DoorError& e) {
    SysopLog(door, "Node " + std::to_string(node) + ": cannot open the lock file " +
                       NodeLockName(node) + ": " + e.what());
    throw;
  }
  switch (result) {
    case NodeLockResult::kHeld:
      door.node_lock_fd = fd;
      return;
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
