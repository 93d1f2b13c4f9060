// A log that many nodes append to, kept to a size: once it has grown past
// its limit it is renamed to its older copy (replacing the one before), and
// the next line starts a new file. Nodes that rotate at the same moment are
// kept apart by an fcntl lock on a file of its own that is never renamed or
// deleted; the size is checked again once the lock is held, so a log is
// rotated once however many nodes saw it full. Writers append with
// O_APPEND, each line opening the log anew: a line that races a rotation
// lands in one copy or the other, never nowhere.
#pragma once

#include <cstdint>
#include <string>

#include "sys/file_system.h"
#include "sys/status.h"

namespace gabline {

struct LogRotation {
  std::string log_path;   // the log ("GABLINE.LOG")
  std::string old_path;   // its older copy ("GABLINE.OLD")
  std::string lock_path;  // the rotation lock ("LOGROT.LCK")
  int64_t max_bytes = 0;  // rotated once larger than this; 0: never
};

// Rotates when the log is larger than its limit. Success when nothing went
// wrong (rotated or not needed); a failure names the file, the operation
// and the reason.
Status RotateLogIfFull(FileSystem& fs, const LogRotation& rotation);

}  // namespace gabline
