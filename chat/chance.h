// The chat's random source: seeded from the clock as the door starts and
// before each companion line; a test gives it a fixed seed through its
// constructor, and the clock then leaves it alone.
#pragma once

#include <cstdint>
#include <random>

#include "sys/clock.h"

namespace gabline {

class Chance {
 public:
  Chance() = default;
  // A source with a fixed seed (tests): SeedFromClock leaves it alone.
  explicit Chance(uint32_t test_seed) : rng_(test_seed), seeded_by_test_(true) {}

  // Seeds the source with the seconds since midnight.
  void SeedFromClock(Clock& clock);

  // A random number in [0, 1).
  double Random01();

  // The integer part of Random01() x `range`: each whole number from 0 up
  // to `range` - 1 equally likely.
  long RandomBelow(long range);

 private:
  std::mt19937 rng_{0};
  bool seeded_by_test_ = false;
};

}  // namespace gabline
