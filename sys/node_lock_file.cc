#include "sys/node_lock_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys/door_error.h"

namespace gabline {

std::string NodeLockName(int node) { return "NODE" + std::to_string(node) + ".LCK"; }

NodeLockResult LockNodeFile(const std::string& dir, int node, int& fd, int location,
                            int* open_errno) {
  fd = -1;
  const std::string path = dir + "/" + NodeLockName(node);
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (f < 0) {
    const int err = errno;
    if (open_errno != nullptr) *open_errno = err;
    ThrowErrno(err, location, "node lock " + path);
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

}  // namespace gabline
