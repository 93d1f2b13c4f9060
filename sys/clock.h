// The time of day as the BBS sees it (local time), behind one interface so
// that tests can set the time, pass midnight and let minutes go by at once.
#pragma once

#include <cstdint>

namespace gabline {

struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 Sunday

  int SecondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
  int MinuteOfDay() const { return hour * 60 + minute; }
};

// The local date and time `t` as nanoseconds since 1970 (the stamp the
// chat's files carry), whole seconds.
int64_t EpochNs(const LocalTime& t);
// The local date and time of a stamp of nanoseconds since 1970.
LocalTime LocalTimeAt(int64_t epoch_ns);

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time of day.
  virtual LocalTime Now() = 0;
  // A monotonic count of milliseconds, for timeouts that must not jump.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps (the test clock advances instead). Never spins.
  virtual void SleepMs(int64_t ms) = 0;
  // False for a test clock: waits then look at their descriptors without
  // blocking and move the clock on instead of letting real time pass.
  virtual bool IsReal() const { return true; }
};

// The machine's clock.
class SystemClock : public Clock {
 public:
  LocalTime Now() override;
  int64_t MonotonicMs() override;
  void SleepMs(int64_t ms) override;
};

// A clock for tests: starts where it is set and moves only when told to (or
// when something sleeps on it).
class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalTime start = {}) : now_(start) {}
  LocalTime Now() override { return now_; }
  int64_t MonotonicMs() override { return mono_ms_; }
  void SleepMs(int64_t ms) override { Advance(ms); }
  bool IsReal() const override { return false; }

  void Set(const LocalTime& t) { now_ = t; }
  // Moves the clock on by `ms` milliseconds, carrying into the date.
  void Advance(int64_t ms);

 private:
  LocalTime now_;
  int64_t mono_ms_ = 0;
  int64_t sub_ms_ = 0;
};

}  // namespace gabline
