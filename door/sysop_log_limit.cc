#include "door/sysop_log_limit.h"

#include "door/door_exit.h"
#include "sys/log_rotation.h"

namespace gabline {

void KeepSysopLogBounded(Door& door, const std::string& log_path) {
  if (door.sysop.LogMaxKB <= 0) return;
  LogRotation rotation;
  rotation.log_path = log_path;
  rotation.old_path = door.door_dir + "/" + kSysopLogOldName;
  rotation.lock_path = door.door_dir + "/" + kLogRotationLockName;
  rotation.max_bytes = door.sysop.LogMaxKB * 1024;
  const std::string problem = RotateLogIfFull(door.files.fs(), rotation);
  if (problem.empty() || door.log_rotation_failed) return;
  // Set first: the report's own line comes back here and must not report
  // again.
  door.log_rotation_failed = true;
  SysopLog(door, "The sysop log cannot be rotated: " + problem);
}

}  // namespace gabline
