// The state of one caller's visit to the chat, held for the whole run: the
// door it runs on, the alias, and what the node files and the idle loop
// remember between calls.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat/chance.h"
#include "chat/recent_record.h"
#include "session/door.h"

namespace gabline {

// Where the chat reports a run-time failure (the location of the error
// report and the error-log line).
enum ChatLocation : int {
  kLocStartupCleanup = 505,
  kLocPresenceWrite = 510,
  kLocPresenceRead = 515,
  kLocMessageWrite = 520,
  kLocIncomingRead = 530,
  kLocIncomingDelete = 535,
  kLocArtFile = 540,
  kLocLockoutWrite = 550,
  kLocLockoutDelete = 555,
  kLocActionTable = 560,
  kLocNodeActionTable = 565,
  kLocLovelinkInfo = 570,
  kLocTelegramWrite = 575,
  kLocQuitCleanup = 580,
};

// What the idle loop at the prompt keeps between its passes.
struct IdlePace {
  int64_t last_search_ms = 0;       // when the door directory was last searched
  int64_t last_heartbeat_ms = 0;    // when the once-a-second checks last ran
  int64_t last_draw_ms = 0;         // idle time already turned into draws
  DirStamp dir_stamp;               // the directory's stamp at the last full search
  int64_t last_full_search_ms = 0;  // when the last full search ran
  int64_t next_heartbeat_ms = 0;    // when the time checks can next decide anything
  // The time settings the last time checks saw; a sysop key that changes
  // one has them run again at once.
  int64_t heartbeat_inputs = 0;
  // True once the visit's first full search of the door directory ran: after
  // it a trusted watch and the wake datagrams name every file that comes.
  bool searched = false;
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
// has come, instead of being shown blank and deleted.
struct UnwrittenFiles {
  std::vector<std::string> names;
  int64_t due_ms = 0;  // 0: nothing to look at again
};

// What the record of recent lines did for this visit.
struct RecentLinesState {
  // Entries stamped before this were said before the caller came.
  int64_t joined_before_ns = 0;
  // The entries shown at the join; a live message file that repeats one is
  // dropped unseen.
  std::vector<RecentEntry> shown;
  // Entries this node could not add to the record, and whether the sysop
  // was told (once a session).
  int left_out = 0;
  bool left_out_logged = false;
  bool read_failure_logged = false;
  bool healed_logged = false;
};

struct ChatSession {
  explicit ChatSession(Door& d) : door(d) {}
  // A visit whose random source has a fixed seed (tests).
  ChatSession(Door& d, uint32_t test_seed) : door(d), chance(test_seed) {}
  ChatSession(const ChatSession&) = delete;
  ChatSession& operator=(const ChatSession&) = delete;

  Door& door;
  // The caller's chat name, 0 to 40 characters, trailing blanks removed.
  std::string Alias;
  // The modification time given to the last message file this process
  // wrote; the next one is stamped strictly later, so that readers show a
  // sender's messages in the order written.
  int64_t last_message_mtime_ns = 0;
  IdlePace idle;
  NodeNameCache node_names;
  // The draws of the companion lines and the art lines.
  Chance chance;
  UnwrittenFiles unwritten;
  RecentLinesState recent;

  int Node() const { return door.session.NodeNumber; }
  // The path of a file of the door directory.
  std::string Path(const std::string& name) const { return door.door_dir + "/" + name; }
};

}  // namespace gabline
