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
  const Status rotated = RotateLogIfFull(door.files.fs(), rotation);
  if (rotated.ok() || door.log_rotation_failed) return;
  // Set first: the report's own line comes back here and must not report
  // again.
  door.log_rotation_failed = true;
  SysopLog(door, "The sysop log cannot be rotated: " + rotated.text());
}

}  // namespace gabline
