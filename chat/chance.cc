#include "chat/chance.h"

#include <cmath>

namespace gabline {

void Chance::SeedFromClock(Clock& clock) {
  if (seeded_by_test_) return;
  rng_.seed(static_cast<std::mt19937::result_type>(clock.Now().SecondsSinceMidnight()));
}

double Chance::Random01() {
  double x = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  // Some library versions can round up to the end of the range.
  return x < 1.0 ? x : std::nextafter(1.0, 0.0);
}

long Chance::RandomBelow(long range) {
  return static_cast<long>(std::floor(Random01() * double(range)));
}

}  // namespace gabline
