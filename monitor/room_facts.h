// What the sysop's view and gabline STATUS know of the room of one door
// directory: every node with a caller (what its presence file says, and
// what its monitor socket says when this account may reach it), every
// bridge with the state of its link, and the room's last public lines.
// Everything read here was written by other programs too: it is bounded
// where it is read and only ever shown through the rules of
// monitor/room_table.h.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nodes/line_shapes.h"
#include "sys/file_system.h"
#include "sys/monitor_protocol.h"

namespace gabline {

struct NodeFacts {
  int node = 0;
  // From the presence file (none yet while the caller chooses an alias).
  bool present = false;
  std::string alias;
  std::string from;
  // The node's own word over its monitor socket, when this account may
  // reach it; `status_ms` is when it came (the monotonic clock), from which
  // the idle time goes on growing.
  bool live = false;
  MonitorStatus status;
  int64_t status_ms = 0;
};

struct BridgeFacts {
  int node = 0;
  std::string alias;  // the channel as its presence line names it
  LinkStateFields link;
  // False when the bridge's process is gone (its node lock is free) and
  // only its presence file is left.
  bool running = true;
};

struct RoomFacts {
  std::vector<NodeFacts> nodes;  // by rising node number
  std::vector<BridgeFacts> bridges;
  // Some node's monitor socket could not be reached by this account: its
  // row holds what the presence file says.
  bool partial = false;
  // GABLINE.INI keeps the recent lines (RecentLines above 0); `recent` are
  // the room's last public lines as they show, oldest first.
  bool recent_on = false;
  std::vector<std::string> recent;
};

// A look at the door directory: its presence files and monitor sockets.
struct DirectoryLook {
  int error = 0;  // the errno of listing the directory (0: it could be)
  std::map<int, PresenceFile> presence;
  std::set<int> sockets;
  // Nodes whose presence file a session that ended left behind: their node
  // lock is there and nobody holds it.
  std::set<int> gone;
  bool recent_on = false;
  std::vector<std::string> recent;
};

// The node number of a monitor socket's name ("MON5.SCK" in any case), or 0.
int NodeOfSocketName(const std::string& name);
// The node number of a presence file's name ("NOD.5" in any case; nodes 1
// to 100), or 0.
int NodeOfPresenceName(const std::string& name);
// True for the names whose change the view looks at again: presence files,
// monitor sockets, the record of recent lines and GABLINE.INI.
bool NameConcernsTheRoom(std::string_view name);

// The room's public lines kept, at most.
inline constexpr size_t kRecentShown = 40;

// Reads the directory: every presence file of nodes 1 to 100 (the first
// two lines, 4 KB at most, never through a link), the monitor sockets, and
// when GABLINE.INI keeps them the last kRecentShown public lines of
// RECENT.DAT.
DirectoryLook LookAtDirectory(FileSystem& fs, const std::string& dir);

// The facts of one look: a row for every node with a status (`live`, by
// node) or a presence file of a session that has not ended (`unreachable`:
// the nodes whose socket this account may not reach, which makes the facts
// partial); the bridges apart, a bridge that has ended marked so.
RoomFacts CombineFacts(const DirectoryLook& look, const std::map<int, NodeFacts>& live,
                       const std::set<int>& unreachable);

}  // namespace gabline
