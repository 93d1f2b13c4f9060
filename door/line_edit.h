// The door's line editor, its heartbeat while it waits (time checks, the
// status line, the carrier, the sysop keys), the sysop chat and the shell.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"

namespace gabline {

// Reads a line into KeyString. Returns on Enter from either end, when full
// with autoReturn 1, on the time-out ("-1"), or on a local ESC during the
// sysop chat. Does not return when the door ends inside it.
void LineEdit(Door& door, int16_t maxLen, int32_t timeout, int16_t echoFore, int16_t echoBack,
              int16_t autoReturn, std::string prompt, int16_t promptFore, int16_t promptBack,
              int16_t promptRow, int16_t promptCol, int16_t echo);

// The sysop chat (F10): runs until the sysop presses ESC, then gives the
// minutes it took back to the caller.
void SysopChat(Door& door);
// The sysop's shell (F5).
void SysopShell(Door& door);

}  // namespace gabline
