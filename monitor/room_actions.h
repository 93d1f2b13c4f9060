// What the sysop's view does to the room: the sysop's keys it sends a node
// (send the caller back, more or less time, send a banned caller back),
// the ban written to the banned-names file, and a line said to the whole
// room as the sysop. Each is told in the sysop log by the view's loop.
#pragma once

#include <string>
#include <vector>

#include "nodes/node_session.h"
#include "session/door.h"
#include "sys/status.h"

namespace gabline {

// The keys of the sysop's table the view sends (door/time_limits.h): F8,
// cursor up (5 more minutes), cursor down (5 less), and the key that sends
// a banned caller back with "Sorry, the chat is closed to you.".
std::string SendBackKey();
std::string MoreTimeKey();
std::string LessTimeKey();
std::string BannedKey();

// The banned-names file a view makes when GABLINE.INI names none.
inline constexpr const char* kViewBannedNamesFile = "BANNED.TXT";

// What a ban wrote.
struct BanWritten {
  std::string file;                  // the banned-names file's path
  std::vector<std::string> added;    // the names appended
  std::vector<std::string> skipped;  // names already listed, or no list entry can hold
  bool settings_changed = false;     // GABLINE.INI got its BannedNames line
};

// Appends `names` (the caller's BBS name and alias, CP437) to the
// banned-names file GABLINE.INI names in door.door_dir, under a comment
// line with the date. When it names none, kViewBannedNamesFile is made with
// the door directory's owner and group and GABLINE.INI (made the same way
// when missing) gets one line naming it, every other line as it was. The
// status says which file and why when something cannot be written.
Status BanNames(Door& door, const std::vector<std::string>& names, BanWritten& written);

// Says `text` to every present node as the sysop (`self` is node 0), kept
// in the record of recent lines when GABLINE.INI keeps one. Throws
// DoorError when the message cannot be written.
void SayToRoom(NodeSession& self, const std::string& text);

}  // namespace gabline
