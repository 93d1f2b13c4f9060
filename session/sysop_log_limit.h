// The sysop log kept to the size GABLINE.INI's LogMaxKB sets: GABLINE.LOG
// becomes GABLINE.OLD once it has grown past it.
#pragma once

#include "session/door.h"

namespace gabline {

inline constexpr const char* kSysopLogOldName = "GABLINE.OLD";
inline constexpr const char* kLogRotationLockName = "LOGROT.LCK";

// Called after every line the sysop log gets; does nothing without a limit.
// A rotation that fails is reported in the log once per session and the
// log simply goes on growing; it is tried again at every later line. A
// rotation lock another process holds costs a line at most
// kRotationLockWaitMs (sys/log_rotation.h) of the door's clock.
void KeepSysopLogBounded(Door& door, const std::string& log_path);

}  // namespace gabline
