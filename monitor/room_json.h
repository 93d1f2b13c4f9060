// gabline STATUS --json: the room as one JSON object, a format scripts and
// web pages rely on. It only ever grows: a field keeps its name and
// meaning, and "version" goes up when one would have to change. Version 1:
//
//   version       1
//   time          the local time of the look, "2026-06-15T16:00:05"
//   partial       true when this account could not reach the nodes' monitor
//                 sockets: each node then says only what its presence file says
//   nodes         one object per node, by rising number:
//     node          the node number
//     alias         the chat name ("" while the caller chooses one)
//     from          the caller's city, as the presence file gives it
//     live          true when the node itself answered; then also:
//     name          the caller's name from the drop file (not with --public)
//     minutes_left  the caller's minutes left (not with --public)
//     activity      "starting", "prompt", "public", "private", "reading",
//                   "command", "sysop_chat", "sysop_shell", "leaving"
//                   ("unknown" for a node that does not say)
//     idle_seconds  since the caller's last key
//     line          "local", "stdio", "socket", "serial" ("unknown")
//     ansi          true for an ANSI terminal
//     charset       "cp437" or "utf-8"
//   bridges       one object per bridge:
//     node, channel, server ("host:port"), running (false: its process has
//     ended), linked, since (local time the link came up or went down) and
//     since_epoch (seconds since 1970), reason (why it is down, "" while
//     linked), waiting (local lines waiting for the link), name_count and
//     names (the first of the names in the channel)
//   recent        the room's last public lines as they show, oldest first
//                 (present only when GABLINE.INI keeps recent lines)
//
// Strings are UTF-8 (the door's CP437 converted) with every control
// character escaped. Nothing secret is in it: no password, no drop-file
// field but the caller's name.
#pragma once

#include <string>

#include "monitor/room_facts.h"
#include "sys/clock.h"

namespace gabline {

inline constexpr int kRoomJsonVersion = 1;

// The object for `room`, looked at `now` (monotonic `now_ms`), one line.
// `show_private` false leaves out the callers' names and minutes left.
std::string RoomJson(const RoomFacts& room, const LocalTime& now, int64_t now_ms,
                     bool show_private);

}  // namespace gabline
