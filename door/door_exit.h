// The one orderly way out: farewell, drop-file write-back, the line released
// without hanging up, the terminal restored, exit code 0. And the door's two
// logs: the error log "ATRIUM.ERR" and the sysop log.
#pragma once

#include <string>

#include "door/door.h"

namespace gabline {

// "Y": farewell lines first; "N": none. Never returns (throws DoorEnded).
[[noreturn]] void DoorExit(Door& door, std::string mode);

// Restores the terminal and the line settings (every way out calls it).
void ReleaseEnds(Door& door);

// Appends the error-log line for error `code` at location `line`.
void AppendErrorLog(Door& door, int code, int line);

// Appends a line with date, time and node to the sysop log (a headless node
// shows its local-only messages there too).
void SysopLog(Door& door, const std::string& message);

// The sysop log's file name in the door directory.
inline constexpr const char* kSysopLogName = "GABLINE.LOG";
inline constexpr const char* kErrorLogName = "ATRIUM.ERR";

}  // namespace gabline
