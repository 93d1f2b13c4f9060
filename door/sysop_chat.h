// The two sysop keys that take over the whole screen: F10, the sysop chat,
// and F5, the sysop's shell. Both run inside the LineEdit that received the
// key and give it back its line, cursor and screen when they end.
#pragma once

#include "session/door.h"

namespace gabline {

// The sysop chat (F10): runs until the sysop presses ESC, then gives the
// minutes it took back to the caller.
void SysopChat(Door& door);
// The sysop's shell (F5).
void SysopShell(Door& door);

}  // namespace gabline
