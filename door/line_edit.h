// The door's line editor: the one input routine for everything longer than
// one polled key (the chat's lines and prompts, the Enter prompts, the sysop
// chat), and the door's heartbeat while it waits: every pass runs the time
// and inactivity checks, redraws the status line once every 30 seconds,
// watches the carrier and carries out the sysop's function keys.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"

namespace gabline {

// How LineEdit reads a line. Every switch is 0 and the colours 15 on 0
// unless given: LineEdit(door, {.maxLen = 80, .promptFore = 11, .echo = 1}).
// Values are 16-bit in the door's design (timeout 32-bit); wider ones are
// cut to 16 bits.
struct LineEditOptions {
  int maxLen = 0;        // most characters in the entry; 0 or less: no limit
  int32_t timeout = 0;   // seconds until the editor gives up with "-1"; 0: never; sign ignored
  int echoFore = 15;     // colour of the echoed characters
  int echoBack = 0;      // their background
  int autoReturn = 0;    // 1: return as soon as maxLen characters are typed
  std::string prompt{};  // shown once at the start, with markup
  int promptFore = 15;   // colour of the prompt
  int promptBack = 0;    // its background
  int promptRow = 0;     // row of the prompt; 0: the tracked row
  int promptCol = 0;     // column of the prompt; 0: the tracked column
  int echo = 0;          // 1: show what is typed; anything else: type blind
};

// Reads a line into KeyString. Returns on Enter from either end, when full
// with autoReturn 1, on the time-out ("-1"), or on a local ESC during the
// sysop chat (KeyString ESC). Backspace or DEL from either end erases the
// last character (across a wrapped line too); the line ends with a line end
// unless NoNewlineOnce was set. Does not return when the door ends inside it
// (carrier loss, time expiry, inactivity, the sysop's keys).
void LineEdit(Door& door, const LineEditOptions& options);

}  // namespace gabline
