// `gabline BRIDGE`: the bridge between the door directory and an IRC
// channel, a long-lived process beside the nodes, started in the door
// directory as the door's account. It runs instead of a caller's session.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace gabline {

// True when the first word is BRIDGE (in any case).
bool IsBridgeCommand(const std::vector<std::string>& args);

// Runs the bridge in door directory `dir` until SIGTERM, SIGHUP or SIGINT,
// with the settings of BRIDGE.INI or of the file the second word names
// (a file of the door directory: "gabline BRIDGE OTHERNET.INI").
// Problems that stop it from starting go to `err` and to the sysop log;
// returns the exit code (0 after an orderly stop, 1 when it cannot start).
int RunBridgeCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                     std::ostream& err);

}  // namespace gabline
