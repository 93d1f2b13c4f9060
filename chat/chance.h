// The chat's random source: seeded from the clock as the door starts and
// before each companion line, unless a test has seeded it.
#pragma once

#include "session/door.h"

namespace gabline {

// Seeds door.rng with the seconds since midnight (left alone when a test
// seeded it).
void SeedFromClock(Door& door);

// A random number in [0, 1).
double Random01(Door& door);

// The integer part of Random01() x `range`: each whole number from 0 up
// to `range` - 1 equally likely.
long RandomBelow(Door& door, long range);

}  // namespace gabline
