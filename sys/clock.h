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
  // The time of day to stamp a file with, nanoseconds since 1970: on the
  // machine's clock as the kernel stamps a file written at this moment, on
  // the test clock its current whole second (EpochNs of Now()).
  virtual int64_t FileStampNs() { return EpochNs(Now()); }
};

// The machine's clock.
class SystemClock : public Clock {
 public:
  LocalTime Now() override;
  int64_t MonotonicMs() override;
  void SleepMs(int64_t ms) override;
  int64_t FileStampNs() override;
};

}  // namespace gabline
