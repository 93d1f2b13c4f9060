// The sysop log "GABLINE.LOG" in the door directory: one dated line per
// event the sysop should be able to find afterwards.
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

// Appends a line with date, time and node to the sysop log (a headless node
// shows its local-only messages there too). Control characters are replaced
// by "?". Never throws.
void SysopLog(Door& door, const std::string& message);

// A sysop-log line that GABLINE.LOG (`log_path`) refused with errno `err`
// goes to the system log instead, so that a failure is never silent.
void SysopLogFallback(Door& door, const std::string& log_path, int err, const std::string& line);

// The sysop log's file name in the door directory.
inline constexpr const char* kSysopLogName = "GABLINE.LOG";

}  // namespace gabline
