// What a caller hears when the door cannot serve them: one plain line on
// their own channel before the door ends, so they are not left in front of
// a blank screen wondering.
#pragma once

#include <string_view>

#include "session/door.h"

namespace gabline {

inline constexpr std::string_view kUnavailableLine =
    "Sorry, the chat is not available on this node right now. Please tell the sysop.\r\n";

// Sends kUnavailableLine to a remote caller whose line the door has open,
// once; nothing in a local session or before the line is open.
void TellCallerUnavailable(Door& door);

}  // namespace gabline
