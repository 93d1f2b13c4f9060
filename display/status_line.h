// The sysop's two status rows (24 and 25) of the local screen: the caller's
// data with the time counters, or the key help.
#pragma once

#include "session/door.h"

namespace gabline {

// Recomputes MinutesUsed, MinutesInDoor and TimeLeftNow; draws the caller
// status when LocalScreenOn is -1 and sets StatusMode 0.
void StatusLine(Door& door);

// Recomputes the time counters only (no drawing).
void UpdateTimeCounters(Door& door);

// Switches rows 24-25 between the caller status and the key help.
void SysopKeyLine(Door& door);

}  // namespace gabline
