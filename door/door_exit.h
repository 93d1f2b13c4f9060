// The one orderly way out: farewell, drop-file write-back, the line released
// without hanging up, the terminal restored, exit code 0.
#pragma once

#include <string>

#include "session/door.h"
#include "session/session_end.h"

namespace gabline {

// "Y": farewell lines first; "N": none. `why` is what the sysop log's
// session-end line says. Recomputes the time counters and writes the drop
// file back. Never returns (throws DoorEnded). Called again while the door
// is already ending (a lost carrier inside the farewell), it does not start
// a second exit.
//
// A call the caller did not end (a refusal, the time limit, the sysop's
// key) keeps the farewell on the caller's screen for kFarewellHoldSeconds
// first: many BBSes redraw their menu at once when a door ends, and the
// caller must be able to read why the call ended.
[[noreturn]] void DoorExit(Door& door, std::string mode, SessionEnd why);

inline constexpr int16_t kFarewellHoldSeconds = 3;

// Restores the terminal (console Shutdown) and the line settings (ComClose,
// which never hangs up), and writes the session-end line of the sysop log.
// Every way out calls it; a second call does nothing.
void ReleaseEnds(Door& door);

// The blanks that centre a farewell text on a screen without ANSI: the
// text (upper-cased in the door's design, so the same length) is cut to 78
// characters, and half of what is left of 80 is rounded to the even
// neighbour.
int FarewellPad(const std::string& text);

}  // namespace gabline
