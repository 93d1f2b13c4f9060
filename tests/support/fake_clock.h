// A clock for tests: starts where it is set and moves only when told to (or
// when something sleeps on it), carrying into the date.
#pragma once

#include <cstdint>

#include "sys/clock.h"

namespace gabline {

class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalTime start = {}) : now_(start) {}
  LocalTime Now() override { return now_; }
  int64_t MonotonicMs() override { return mono_ms_; }
  void SleepMs(int64_t ms) override { Advance(ms); }

  void Set(const LocalTime& t) { now_ = t; }
  // Moves the clock on by `ms` milliseconds, carrying into the date.
  void Advance(int64_t ms);

 private:
  LocalTime now_;
  int64_t mono_ms_ = 0;
  int64_t sub_ms_ = 0;
};

}  // namespace gabline
