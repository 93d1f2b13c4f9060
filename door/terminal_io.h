// The door's thin layer over its two ends: keys from the caller or the local
// keyboard, the lost carrier, the two Enter prompts, the redraw of a saved
// screen and the seconds-since-midnight clock.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"
#include "terminal/local_screen.h"

namespace gabline {

// Leaves one key or "" in KeyString. Never waits.
void PollKeys(Door& door);
// The next key the caller typed, 0 when none is ready. Every read of the
// caller's keys goes through here: the control sequences of their terminal's
// cursor and function keys (and late answers to the door's queries) are
// dropped whole, a sequence split between reads included. Never waits.
int ReadCallerKey(Door& door);
// True when the line holds bytes not yet read, or a typed key is ready;
// takes nothing from the line (the ANSI detection reads it raw).
bool CallerInputWaiting(Door& door);
// Milliseconds until a sequence begun on the caller's line is given up (its
// bytes then count as typed), or -1.
int CallerKeyDeadlineMs(Door& door);
// KeyCode := first two characters of `key` (padded with 0), little-endian.
void SetKeyCode(Door& door, const std::string& key);
// 1: the caller's unread input; 2: local keys; else both.
void PurgeComm(Door& door, int16_t which);
// Ends the door for a lost carrier (DoorExit "N"). Never returns.
[[noreturn]] void CarrierLost(Door& door);
// True when the carrier is gone or a hang-up signal came.
bool CarrierGone(Door& door);
void PressEnter(Door& door);
void PressEnterOrExit(Door& door);
int32_t SecondsSinceMidnight(Door& door);
// Redraws rows 1-23 of a saved screen on both ends.
void ScreenReplay(Door& door, const ScreenBuffer& buffer);

}  // namespace gabline
