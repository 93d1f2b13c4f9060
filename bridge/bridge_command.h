// `gabline BRIDGE`: the bridge between the door directory and an IRC
// channel, a long-lived process beside the nodes, started in the door
// directory as the door's account. It runs instead of a caller's session.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace gabline {

class Bridge;
struct NodeSession;

// True when the first word is BRIDGE (in any case).
bool IsBridgeCommand(const std::vector<std::string>& args);

// The bridge's loop on its node, until SIGTERM, SIGHUP or SIGINT (or
// node.door.hangup_requested): one pass, then the door's wait
// (door/wait.h) on the link, the wake socket, the watch and the signals
// for as long as the bridge has nothing to do, on the door's clock and its
// wait (a test's are its own). Says goodbye to the network at the end.
void RunBridge(NodeSession& node, Bridge& bridge);

// Runs the bridge in door directory `dir` until SIGTERM, SIGHUP or SIGINT,
// with the settings of BRIDGE.INI or of the file the second word names
// (a file of the door directory: "gabline BRIDGE OTHERNET.INI").
// Problems that stop it from starting go to `err` and to the sysop log;
// returns the exit code (0 after an orderly stop, 1 when it cannot start).
int RunBridgeCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                     std::ostream& err);

}  // namespace gabline
