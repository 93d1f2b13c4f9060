// The sysop's monitor programs: `gabline MONITOR` is the live view of the
// room in a terminal (monitor/monitor_view.h) and lists the nodes running
// in the door directory otherwise, `gabline MONITOR n` attaches the sysop's
// terminal to node n. They run instead of a caller's session.
#pragma once

#include <ostream>
#include <string>
#include <utility>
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

// What the monitor found in a door directory.
struct NodeListing {
  std::vector<RunningNode> running;  // the nodes whose socket answers, by rising node number
  int sockets = 0;                   // monitor socket names in the directory
  // Sockets of another account, by that account: the nodes this account
  // may not watch.
  std::vector<std::pair<std::string, std::vector<int>>> other_accounts;
  std::vector<int> silent;  // sockets that did not answer (a session that ended, a busy node)
  int list_error = 0;       // errno when the directory itself could not be listed
};

NodeListing ListRunningNodes(const std::string& dir);

// The list as the sysop reads it: a heading and one row per node; and,
// when it lists fewer nodes than there are sockets, why: no socket at all
// (not the door directory: run it there), sockets of another account (run
// it as that account) or sockets nobody answers on. `dir_shown` names the
// directory in those lines.
std::string FormatNodeList(const NodeListing& listing, const std::string& dir_shown);

// Runs `gabline MONITOR ...` (`args` the whole command line) in door
// directory `dir`; returns the exit code.
int RunMonitorCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                      std::ostream& out);

}  // namespace gabline
