// The fatal error report: the "ERROR!" banner and the error's text on the
// local screen, one line in the error log, and the end of the program.
#pragma once

#include <string>

#include "session/door.h"
#include "session/error_log.h"

namespace gabline {

// Shows the error, appends the error-log line and ends the door (throws
// DoorEnded after restoring the terminal and the line). `reason` is the
// DoorError's (the sysop log names it). Never returns.
[[noreturn]] void ErrorText(Door& door, int code, int line, const std::string& reason = "");

}  // namespace gabline
