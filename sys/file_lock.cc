#include "sys/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace gabline {
namespace {

// One try on an open descriptor with the given fcntl command.
int TryCommand(int fd, int command) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file
  if (::fcntl(fd, command, &lock) == 0) return 0;
  return errno;
}

}  // namespace

int PosixFileLocks::TryLock(const std::string& path, int& handle) {
  handle = -1;
  // Not following a link and not waiting on a device or pipe: the lock file
  // sits in a directory other accounts may write.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0660);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EINVAL;
  }
  int err = EINVAL;
#ifdef F_OFD_SETLK
  err = TryCommand(fd, F_OFD_SETLK);
#endif
  if (err == EINVAL) err = TryCommand(fd, F_SETLK);
  if (err == 0) {
    handle = fd;
    return 0;
  }
  ::close(fd);
  if (err == EACCES || err == EAGAIN) return EWOULDBLOCK;
  return err;
}

void PosixFileLocks::Unlock(int handle) {
  // Closing the descriptor releases its lock.
  if (handle >= 0) ::close(handle);
}

FileLocks& DefaultFileLocks() {
  static PosixFileLocks locks;
  return locks;
}

int LockWithin(FileLocks& locks, Clock& clock, const std::string& path, int64_t max_wait_ms,
               int& handle) {
  const int64_t start = clock.MonotonicMs();
  for (;;) {
    int err = locks.TryLock(path, handle);
    if (err != EWOULDBLOCK) return err;
    const int64_t waited = clock.MonotonicMs() - start;
    if (waited >= max_wait_ms || waited < 0) return EWOULDBLOCK;
    clock.SleepMs(std::min(kLockRetryMs, max_wait_ms - waited));
  }
}

}  // namespace gabline
