// How a session ended, told to the sysop: one line in the sysop log at the
// end of every session, with the node, the caller, the chat name, the
// minutes in the door and why, so that GABLINE.LOG tells the evening's
// story ("Session end: node 3, caller Bob Smith, alias Bob, 12 minutes:
// quit").
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

// Notes why the session is ending. The first reason counts: a carrier lost
// during the farewell of an expired time limit leaves "time limit".
void NoteSessionEnd(Door& door, SessionEnd why, const std::string& detail = "");

// The session-end line's text for minutes `minutes` (without the log's
// date, time and node).
std::string SessionEndLine(const Door& door, int minutes);

// Writes the session-end line once, with the minutes since the door started.
// Never throws.
void LogSessionEnd(Door& door);

}  // namespace gabline
