// Time limits, inactivity and the sysop's function keys.
#pragma once

#include <cstdint>
#include <string>

#include "door/door.h"

namespace gabline {

// Ends the door on inactivity or when the time is used up; refreshes a
// serial port while idle in the two windows. May reset lastKeyTime.
void CheckTimeLimits(Door& door, int32_t& lastKeyTime);
// Carries out the sysop key whose code is in KeyCode (keys not in the table
// do nothing). Returns true when the key was one of the sysop keys.
bool HandleSysopKey(Door& door);
// F9: the local display on or off.
void ToggleLocalDisplay(Door& door);

}  // namespace gabline
