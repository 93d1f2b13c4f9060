// A log that many nodes append to, kept to a size: once it has grown past
// its limit it is renamed to its older copy (replacing the one before), and
// the next line starts a new file. Nodes that rotate at the same moment are
// kept apart by a lock on a file of its own that is never renamed or
// deleted; the size is checked again once the lock is held, so a log is
// rotated once however many nodes saw it full. Writers append with
// O_APPEND, each line opening the log anew: a line that races a rotation
// lands in one copy or the other, never nowhere.
//
// The lock file sits in a directory other accounts of the door's group
// may write, and any of them can take its lock: a writer tries it for a
// short while only, and when it is still held leaves the rotation to a
// later line, so a held lock costs each line a bounded wait, never the
// node.
#pragma once

#include <cstdint>
#include <string>

#include "sys/clock.h"
#include "sys/file_lock.h"
#include "sys/file_system.h"
#include "sys/status.h"

namespace gabline {

// How long a writer asks for the rotation lock before it gives up for this
// line. The holder only looks at a size and renames one file.
inline constexpr int64_t kRotationLockWaitMs = 50;

struct LogRotation {
  std::string log_path;   // the log ("GABLINE.LOG")
  std::string old_path;   // its older copy ("GABLINE.OLD")
  std::string lock_path;  // the rotation lock ("LOGROT.LCK")
  int64_t max_bytes = 0;  // rotated once larger than this; 0: never
  int64_t lock_wait_ms = kRotationLockWaitMs;
};

// Rotates when the log is larger than its limit, waiting for the lock at
// most `rotation.lock_wait_ms` of `clock`. Success when nothing went wrong
// (rotated or not needed); a failure names the file, the operation and the
// reason; a lock still held by another process at the end of the wait is
// such a failure (EWOULDBLOCK: the rotation is skipped this time).
Status RotateLogIfFull(FileSystem& fs, FileLocks& locks, Clock& clock, const LogRotation& rotation);

}  // namespace gabline
