// The error log "ATRIUM.ERR" in the door directory and the texts of the
// error numbers: the record a fatal error leaves behind.
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

// The text of an error number ("Undefined error" for numbers not in the table).
std::string ErrorMessage(int code);

// Appends the error-log line for error `code` at location `line`:
// "Portico: ERROR # ", " 53 ", " in Line", " 120 ", " ON ", mm-dd-yyyy,
// " AT ", hh:mm:ss, CR LF, and a sysop-log line that names `reason` (the
// system's reason for the failure, DoorError's) or else the error's text.
// Never throws: the error log is the last resort.
void AppendErrorLog(Door& door, int code, int line, const std::string& reason = "");

// The error-log line itself, for the time `now`.
std::string ErrorLogLine(int code, int line, const LocalTime& now);

inline constexpr const char* kErrorLogName = "ATRIUM.ERR";

}  // namespace gabline
