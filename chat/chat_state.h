// The state of one caller's visit to the chat, held for the whole run: the
// node it is (nodes/node_session.h), the alias, and what the idle loop and
// the record of recent lines remember between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat/chance.h"
#include "display/caller_batch.h"
#include "nodes/node_session.h"
#include "nodes/recent_record.h"
#include "session/door.h"
#include "sys/dir_watch.h"

namespace gabline {

// Where the chat reports a run-time failure of its own (the node files have
// theirs in nodes/node_session.h).
enum ChatLocation : int {
  kLocArtFile = 540,
  kLocActionTable = 560,
  kLocNodeActionTable = 565,
  kLocLovelinkInfo = 570,
  kLocTelegramWrite = 575,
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

// What the record of recent lines showed this visit.
struct RecentLinesState {
  // Entries stamped before this were said before the caller came.
  int64_t joined_before_ns = 0;
  // The entries shown at the join; a live message file that repeats one is
  // dropped unseen.
  std::vector<RecentEntry> shown;
  bool read_failure_logged = false;
};

// The visit: the node and what the caller in front of it sees.
struct ChatSession : NodeSession {
  explicit ChatSession(Door& d) : NodeSession(d) {}
  // A visit whose random source has a fixed seed (tests).
  ChatSession(Door& d, uint32_t test_seed) : NodeSession(d), chance(test_seed) {}

  // The caller's chat name, 0 to 40 characters, trailing blanks removed.
  std::string Alias;
  IdlePace idle;
  // The draws of the companion lines and the art lines.
  Chance chance;
  RecentLinesState recent;
  // The messages just shown at the prompt, gathered until the prompt below
  // them is printed, so both reach the caller in one write.
  std::optional<CallerBatch> shown;
};

}  // namespace gabline
