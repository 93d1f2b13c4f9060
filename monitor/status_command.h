// gabline STATUS: the room once, for scripts and web pages: as the text
// table of the sysop's view, or as one JSON object (monitor/room_json.h)
// with --json; --public leaves the callers' real names and minutes left
// out. An account that may read the door directory but not reach the
// nodes' monitor sockets (a web server's) gets what the presence files
// say, marked partial.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace gabline {

// True when the first word is STATUS (in any case).
bool IsStatusCommand(const std::vector<std::string>& args);

// Runs `gabline STATUS ...` in door directory `dir`. Exit code 0 once the
// room is printed (partial or not), 1 with the reason on `err` when the
// directory cannot be read, 2 for words it does not know.
int RunStatusCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                     std::ostream& out, std::ostream& err);

}  // namespace gabline
