// The one orderly way out: farewell, drop-file write-back, the line released
// without hanging up, the terminal restored, exit code 0.
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

// "Y": farewell lines first; "N": none. Recomputes the time counters and
// writes the drop file back. Never returns (throws DoorEnded). Called again
// while the door is already ending (a lost carrier inside the farewell), it
// does not start a second exit.
[[noreturn]] void DoorExit(Door& door, std::string mode);

// Restores the terminal (console Shutdown) and the line settings (ComClose,
// which never hangs up). Every way out calls it; a second call does nothing.
void ReleaseEnds(Door& door);

// The blanks that centre a farewell text on a screen without ANSI: the
// text (upper-cased in the door's design, so the same length) is cut to 78
// characters, and half of what is left of 80 is rounded to the even
// neighbour.
int FarewellPad(const std::string& text);

}  // namespace gabline
