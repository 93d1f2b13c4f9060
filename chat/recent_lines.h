// Recent lines for late joiners: the chat's side of the record of recent
// lines (RECENT.DAT). Senders keep their public lines and actions in it
// (nodes/delivery.h); a caller who joins sees, after the presence listing,
// the last lines said before it came, and the live copies of those lines
// are not shown again.
// All of it only when the sysop set RecentLines in GABLINE.INI; otherwise
// nothing is read or written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chat/chat_state.h"
#include "nodes/message_intake.h"

namespace gabline {

// The heading above the lines and the rule below them.
inline constexpr const char* kRecentHeading = "Said before you came:";
inline constexpr int kRecentRuleWidth = 77;
// The display lines shown at most: the session window's 23 rows less the
// heading, the rule and the prompt, so that the heading never scrolls away.
inline constexpr int kRecentScreenLines = 20;

// Notes the caller's arrival: called right after the presence file is
// written. Lines stamped within the second of the arrival count as said
// before it (stamps are whole seconds; a line that also reaches this node
// live is then dropped as a repeat, so none is lost and none shown twice).
void NoteArrival(ChatSession& chat);

// Shows the last RecentLines entries said within RecentMinutes before the
// arrival (as many of the newest as fit one screen), under the heading,
// each line after its hh:mm, and the rule;
// nothing when there are none. A record that cannot be read shows nothing
// (the sysop's log says why, once).
void ShowRecentLines(ChatSession& chat);

// True when `message` (a file or a datagram) repeats an entry shown at the
// arrival (same stamp, or a later one within the same second for a file
// that had to give way to another of its name, and the same lines, which
// name the sender). Such a message is dropped unseen (a file deleted).
bool DropShownAtArrival(ChatSession& chat, const MessageFile& message);

}  // namespace gabline
