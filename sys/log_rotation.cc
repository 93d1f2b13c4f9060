#include "sys/log_rotation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace gabline {
namespace {

bool Full(FileSystem& fs, const LogRotation& r) {
  FileInfo info;
  return fs.Stat(r.log_path, info) == 0 && info.exists && info.size > r.max_bytes;
}

Status Problem(const std::string& what, const std::string& path, int err) {
  return Status::Failure(what + " " + path + " failed (" + Status::FromErrno(err).text() + ")",
                         err);
}

}  // namespace

Status RotateLogIfFull(FileSystem& fs, const LogRotation& r) {
  if (r.max_bytes <= 0 || !Full(fs, r)) return Status();
  int lock = ::open(r.lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (lock < 0) return Problem("opening the rotation lock", r.lock_path, errno);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // The holder only looks at a size and renames one file: a short wait.
  int rc;
  do {
    rc = ::fcntl(lock, F_SETLKW, &whole);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    ::close(lock);
    return Problem("locking", r.lock_path, err);
  }
  Status problem;
  // Another node may have rotated while this one waited for the lock.
  if (Full(fs, r)) {
    if (int err = fs.Rename(r.log_path, r.old_path); err != 0 && err != ENOENT)
      problem = Problem("renaming the log to", r.old_path, err);
  }
  ::close(lock);  // releases the lock
  return problem;
}

}  // namespace gabline
