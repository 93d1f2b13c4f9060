/*
 * Takes a single reading of the room and prints it. The words are checked first, then the door
 * directory is looked at, the sockets found there are followed for a bounded wait, and both
 * sources merge into one RoomFacts that either output form prints. Complaints go to `err`, so
 * `out` carries just the room.
 */
#include "monitor/status_command.h"

#include <cstring>

#include "monitor/node_watches.h"
#include "monitor/room_facts.h"
#include "monitor/room_json.h"
#include "monitor/room_table.h"
#include "session/sysop_log.h"
#include "sys/file_system.h"
#include "sys/path_access.h"
#include "terminal/text.h"

namespace gabline {
namespace {

// How long the nodes have, all together, to say their status.
constexpr int kAnswerMs = 1000;

}  // namespace

bool IsStatusCommand(const std::vector<std::string>& args) {
  return !args.empty() && Upper(args[0]) == "STATUS";
}

int RunStatusCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                     std::ostream& out, std::ostream& err) {
  bool json = false, show_private = true;
  // Starts at 1 because args[0] is the command word; an unknown word ends the run before the
  // directory is touched.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--public") {
      show_private = false;
    } else {
      err << "Usage: gabline STATUS [--json] [--public]\n";
      return 2;
    }
  }
  FileSystem& fs = DefaultFileSystem();
  const DirectoryLook look = LookAtDirectory(fs, dir);
  if (look.error != 0) {
    err << "gabline STATUS: the door directory " << AbsolutePathOf(dir)
        << " cannot be read: " << std::strerror(look.error) << "\n";
    return 1;
  }
  NodeWatches watches(dir, clock);
  watches.Follow(look.sockets);
  // Belongs between Follow and Live(): the merge below takes what the watches hold once this wait
  // ends.
  watches.AwaitFirstWords(kAnswerMs);
  const RoomFacts room = CombineFacts(look, watches.Live(), watches.unreachable());
  const LocalTime now = clock.Now();
  if (json) {
    out << RoomJson(room, now, clock.MonotonicMs(), show_private) << "\n";
    return 0;
  }
  TableFrame frame;
  frame.now_ms = clock.MonotonicMs();
  frame.now = now;
  frame.show_private = show_private;
  // The sysop reads it on a UTF-8 terminal, as the log: no control code.
  for (const std::string& line : RoomTableLines(room, frame)) out << SysopLogText(line) << "\n";
  return 0;
}

}  // namespace gabline
