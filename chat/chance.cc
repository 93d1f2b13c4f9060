#include "chat/chance.h"

#include <cmath>
#include <random>

namespace gabline {

void SeedFromClock(Door& door) {
  if (door.rng_seeded_by_test) return;
  door.rng.seed(static_cast<std::mt19937::result_type>(door.io.clock->Now().SecondsSinceMidnight()));
}

double Random01(Door& door) {
  double x = std::uniform_real_distribution<double>(0.0, 1.0)(door.rng);
  // Some library versions can round up to the end of the range.
  return x < 1.0 ? x : std::nextafter(1.0, 0.0);
}

long RandomBelow(Door& door, long range) {
  return static_cast<long>(std::floor(Random01(door) * double(range)));
}

}  // namespace gabline
