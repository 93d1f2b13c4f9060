// Puts the chosen caller line and local console in place: the back end of
// the caller channel (standard I/O, a COM port, an inherited socket or
// serial descriptor, none) and, for gabline LOCAL only, the sysop's terminal
// as the local console; every other session is headless.
#pragma once

#include "door/caller_line.h"
#include "session/door.h"

namespace gabline {

// Makes the channel and console for `choice` and points door.io at them.
// A door whose io.keep_channel is set (tests) keeps the doubles it has.
void InstallCallerLine(Door& door, const CallerLineChoice& choice);

}  // namespace gabline
