#include "session/sysop_log_limit.h"

#include "session/sysop_log.h"
#include "sys/log_rotation.h"

namespace gabline {

void KeepSysopLogBounded(Door& door, const std::string& log_path) {
  if (door.sysop.LogMaxKB <= 0) return;
  LogRotation rotation;
  rotation.log_path = log_path;
  rotation.old_path = door.door_dir + "/" + kSysopLogOldName;
  rotation.lock_path = door.door_dir + "/" + kLogRotationLockName;
  rotation.max_bytes = door.sysop.LogMaxKB * 1024;
  FileLocks& locks = door.io.locks != nullptr ? *door.io.locks : DefaultFileLocks();
  const Status rotated = RotateLogIfFull(door.files.fs(), locks, *door.io.clock, rotation);
  if (rotated.ok() || door.log_rotation_failed) return;
  door.log_rotation_failed = true;
  // Appended without a rotation of its own: the report must not wait for
  // the lock a second time.
  SysopLogUnbounded(door, "The sysop log cannot be rotated: " + rotated.text());
}

}  // namespace gabline
