/*
 * Opens or creates a node's lock file and tries once, without waiting, for a write lock on it. A
 * file that cannot be opened or is not a plain one goes to ThrowErrno(); a lock that fails is only
 * reported in the result.
 */
#include "sys/node_lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/door_error.h"
#include "sys/file_system.h"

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
  // O_NOFOLLOW stops links only; a FIFO or device by this name is caught here.
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    if (open_errno != nullptr) *open_errno = kErrNotRegularFile;
    ThrowErrno(kErrNotRegularFile, location, "node lock " + path + " is not a plain file");
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file
  if (::fcntl(f, F_SETLK, &lock) == 0) {
    // An fcntl lock is lost when the process closes any descriptor of the file, so nothing else
    // here may open and close it meanwhile.
    fd = f;
    return NodeLockResult::kHeld;
  }
  int err = errno;
  ::close(f);
  // POSIX allows either code for a conflicting lock.
  if (err == EACCES || err == EAGAIN) return NodeLockResult::kBusy;
  return NodeLockResult::kUnsupported;
}

}  // namespace gabline
