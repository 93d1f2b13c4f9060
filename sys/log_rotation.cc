#include "sys/log_rotation.h"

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

Status RotateLogIfFull(FileSystem& fs, FileLocks& locks, Clock& clock, const LogRotation& r) {
  if (r.max_bytes <= 0 || !Full(fs, r)) return Status();
  // The lock file is opened as every node file is: never through a link,
  // never a FIFO or device.
  int handle = -1;
  if (int err = LockWithin(locks, clock, r.lock_path, r.lock_wait_ms, handle); err != 0) {
    if (err == EWOULDBLOCK) {
      return Status::Failure(r.lock_path + " was held by another process for " +
                                 std::to_string(r.lock_wait_ms) +
                                 " ms: the rotation is left to a later line",
                             err);
    }
    return Problem("locking", r.lock_path, err);
  }
  HeldLock held(locks, handle);
  // Another node may have rotated while this one waited for the lock.
  if (Full(fs, r)) {
    if (int err = fs.Rename(r.log_path, r.old_path); err != 0 && err != ENOENT)
      return Problem("renaming the log to", r.old_path, err);
  }
  return Status();
}

}  // namespace gabline
