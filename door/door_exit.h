// The one orderly way out: farewell, drop-file write-back, the line released
// without hanging up, the terminal restored, exit code 0. And the door's two
// logs: the error log "ATRIUM.ERR" and the sysop log.
#pragma once

#include <string>

#include "door/door.h"

namespace gabline {

// "Y": farewell lines first; "N": none. Recomputes the time counters and
// writes the drop file back. Never returns (throws DoorEnded). Called again
// while the door is already ending (a lost carrier inside the farewell), it
// does not start a second exit.
[[noreturn]] void DoorExit(Door& door, std::string mode);

// Restores the terminal (console Shutdown) and the line settings (ComClose,
// which never hangs up). Every way out calls it; a second call does nothing.
void ReleaseEnds(Door& door);

// Appends the error-log line for error `code` at location `line`:
// "Portico: ERROR # ", " 53 ", " in Line", " 120 ", " ON ", mm-dd-yyyy,
// " AT ", hh:mm:ss, CR LF. Never throws: the error log is the last resort.
void AppendErrorLog(Door& door, int code, int line);

// The error-log line itself, for the time `now`.
std::string ErrorLogLine(int code, int line, const LocalTime& now);

// Appends a line with date, time and node to the sysop log (a headless node
// shows its local-only messages there too). Control characters are replaced
// by "?". Never throws.
void SysopLog(Door& door, const std::string& message);

// A sysop-log line that GABLINE.LOG (`log_path`) refused with errno `err`
// goes to the system log instead, so that a failure is never silent.
void SysopLogFallback(Door& door, const std::string& log_path, int err, const std::string& line);

// The blanks that centre a farewell text on a screen without ANSI: the
// text (upper-cased in the door's design, so the same length) is cut to 78
// characters, and half of what is left of 80 is rounded to the even
// neighbour.
int FarewellPad(const std::string& text);

// The sysop log's file name in the door directory.
inline constexpr const char* kSysopLogName = "GABLINE.LOG";
inline constexpr const char* kErrorLogName = "ATRIUM.ERR";

}  // namespace gabline
