// The sysop's monitor programs: `gabline MONITOR` is the live view of the
// room in a terminal (monitor/monitor_view.h) and lists the nodes running
// in the door directory otherwise, `gabline MONITOR n` attaches the sysop's
// terminal to node n. They run instead of a caller's session.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace gabline {

// True when the command line asks for the monitor: the first word is
// MONITOR (in any case).
bool IsMonitorCommand(const std::vector<std::string>& args);

// One running node as the list shows it.
struct RunningNode {
  int node = 0;
  std::string alias;  // from the node's presence file; "" before the caller gave one
  std::string name;   // the caller's name
  std::string from;
  int minutes_left = 0;
};

// The nodes whose monitor socket in `dir` answers, by rising node number.
std::vector<RunningNode> ListRunningNodes(const std::string& dir);

// The list as the sysop reads it: a heading and one row per node, or a line
// saying none runs.
std::string FormatNodeList(const std::vector<RunningNode>& nodes);

// Runs `gabline MONITOR ...` (`args` the whole command line) in door
// directory `dir`; returns the exit code.
int RunMonitorCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                      std::ostream& out);

}  // namespace gabline
