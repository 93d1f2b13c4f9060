// Time limits, inactivity and the sysop's function keys.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"

namespace gabline {

// Ends the door on inactivity or when the time is used up; refreshes a
// serial port while idle in the two windows. May reset lastKeyTime. Idle
// time that spans midnight is counted across it.
void CheckTimeLimits(Door& door, int32_t& lastKeyTime);
// Carries out the sysop key whose code is in KeyCode (keys not in the table
// do nothing). Returns true when the key was one of the sysop keys. ESC is
// not among them: LineEdit ends the sysop chat on it. The line editor and
// the command prompt both carry the keys out through this one table.
bool HandleSysopKey(Door& door);
// True when the sysop key `code` draws over the caller's screen (the sysop
// chat, the shell): whoever waits at a prompt prints it again afterwards.
bool SysopKeyTakesScreen(int16_t code);

// What a caller banned from the sysop's view is told before being sent
// back (and a caller whose name is banned, at the start).
inline constexpr const char* kClosedToYou = "Sorry, the chat is closed to you.";
// F9: the local display on or off. The local screen model goes on
// following the session either way; only what the console shows changes.
void ToggleLocalDisplay(Door& door);

// What LineEdit does once a second while it waits, for a loop that waits
// elsewhere (the chat's idle prompt): recomputes the time counters, draws
// the status line once in each 30-second slot (door.input.StatusSlot) and
// calls CheckTimeLimits with door.input.LastKeyTime. May end the door.
void IdleHeartbeat(Door& door);

// Whole seconds from now until IdleHeartbeat can next change what the
// caller sees or decide anything: the next 30-second status slot (every
// minute boundary is one), the inactivity deadline, or 1 while a serial
// port refresh may be due. At least 1.
int32_t SecondsToNextIdleCheck(Door& door);

// The 30-second slot of a SecondsSinceMidnight value (the status line is
// drawn once per slot).
inline int32_t StatusSlotOf(int32_t seconds) { return seconds / 30; }

}  // namespace gabline
