// The wait at the command prompt: keys, messages from other nodes, the
// once-a-second time checks and the chance of a companion line, without
// burning the processor. The door's wait ends at once on a key or a new
// file; the directory is searched when the watch says something arrived,
// on every pass when the watch cannot be trusted, and every few seconds
// regardless.
#pragma once

#include <cstdint>

#include "chat/chat_state.h"

namespace gabline {

// One chance in this many per draw of the companion line.
inline constexpr long kCompanionOdds = 3000;
// The draw that hits.
inline constexpr long kCompanionHit = 2500;
// Idle time that stands for one pass of the loop in the draw: one chance in
// 3000 every 100 ms gives a companion line about every five minutes.
inline constexpr int64_t kDrawPeriodMs = 100;

// Waits at the prompt until a key comes (true: the key is in KeyString) or
// until messages or a companion line were shown (false: the prompt is
// printed again). The door may end inside (time used up, lost carrier).
bool IdleUntilKey(ChatSession& chat);

// The draws the idle time up to `now_ms` stands for (whole draw periods
// since the last draw; the rest carries over); at most one hour's worth.
long DrawsDue(IdlePace& pace, int64_t now_ms);

}  // namespace gabline
