// What one copy of the door holds as a node of the door directory, for as
// long as it runs: the door it runs on (and with it the node number), the
// stamps of the message files it wrote, the spellings of the other nodes'
// names, the message files it waits to look at again, what it did to the
// record of recent lines and whether it told of text cut to what is shown.
// A caller's visit (chat/chat_state.h) is such a node with a caller in
// front of it; the bridge is one without.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/door.h"

namespace gabline {

// Where the node files report a run-time failure (the location of the error
// report and the error-log line).
enum NodeLocation : int {
  kLocStartupCleanup = 505,
  kLocPresenceWrite = 510,
  kLocPresenceRead = 515,
  kLocMessageWrite = 520,
  kLocIncomingRead = 530,
  kLocIncomingDelete = 535,
  kLocLockoutWrite = 550,
  kLocLockoutDelete = 555,
  kLocQuitCleanup = 580,
};

// The door directory's presence and lockout names as another copy may have
// spelt them (neither all upper nor all lower case), from a listing of the
// whole directory that is taken at most every few seconds: a directory of
// thousands of unrelated files is then not read for every message.
struct NodeNameCache {
  bool listed = false;
  int64_t listed_ms = 0;                               // the monotonic clock
  std::unordered_map<std::string, std::string> names;  // upper case -> as spelt
};

// Message files found empty while their writer may still be at work: a
// program that creates its file under the final name and writes it
// afterwards. They are looked at again once `due_ms` (the monotonic clock)
// has come, instead of being taken blank and deleted.
struct UnwrittenFiles {
  std::vector<std::string> names;
  int64_t due_ms = 0;  // 0: nothing to look at again
};

// What this node did to the record of recent lines.
struct RecentKeeping {
  // Entries this node could not add to the record, and whether the sysop
  // was told (once a session).
  int left_out = 0;
  bool left_out_logged = false;
  bool healed_logged = false;
};

// Datagrams that came to this node's message socket and were no message
// (another format, a field out of range): dropped, and told in the sysop
// log once a session.
struct DroppedDatagrams {
  uint64_t count = 0;
  bool logged = false;
};

struct NodeSession {
  explicit NodeSession(Door& d) : door(d) {}
  NodeSession(const NodeSession&) = delete;
  NodeSession& operator=(const NodeSession&) = delete;

  Door& door;
  // The modification time given to the last message file this process
  // wrote; the next one is stamped strictly later, so that readers show a
  // sender's messages in the order written.
  int64_t last_message_mtime_ns = 0;
  NodeNameCache node_names;
  UnwrittenFiles unwritten;
  RecentKeeping recent_kept;
  // The sysop was told that text from the door directory was cut to the
  // bounds of what is shown (once a session).
  bool shown_text_cut_logged = false;
  DroppedDatagrams dropped_datagrams;

  int Node() const { return door.session.NodeNumber; }
  // The path of a file of the door directory.
  std::string Path(const std::string& name) const { return door.door_dir + "/" + name; }
};

}  // namespace gabline
