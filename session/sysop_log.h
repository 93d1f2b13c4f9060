// The sysop log "GABLINE.LOG" in the door directory: one dated line per
// event the sysop should be able to find afterwards. The sysop reads it on
// a UTF-8 terminal, often with `tail -f` while the door runs, so it is
// written in UTF-8 and no line carries a control character: text that
// came from a drop file, a caller or another program cannot retitle,
// clear or reprogram that terminal.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace gabline {

// Appends a line with date, time and node to the sysop log (a headless node
// shows its local-only messages there too), in the text SysopLogText makes,
// and keeps the log to its size. Never throws.
void SysopLog(Door& door, const std::string& message);

// As SysopLog, without keeping the log to its size: for the line that
// reports a rotation which could not be made.
void SysopLogUnbounded(Door& door, const std::string& message);

// The door's CP437 text as a log line holds it: UTF-8, with every control
// character (C0, DEL, and the C1 range U+0080-U+009F) as "?".
std::string SysopLogText(std::string_view message);

// A sysop-log line that GABLINE.LOG (`log_path`) refused with errno `err`
// goes to the system log instead, so that a failure is never silent.
void SysopLogFallback(Door& door, const std::string& log_path, int err, const std::string& line);

// The sysop log's file name in the door directory.
inline constexpr const char* kSysopLogName = "GABLINE.LOG";

}  // namespace gabline
