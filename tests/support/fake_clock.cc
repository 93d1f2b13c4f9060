/*
 * Moves monotonic time by milliseconds and the calendar by whole seconds, keeping the remainder
 * for the next call.
 */
#include "tests/support/fake_clock.h"

#include <ctime>

namespace gabline {

void FakeClock::Advance(int64_t ms) {
  mono_ms_ += ms;
  sub_ms_ += ms;
  int64_t secs = sub_ms_ / 1000;
  sub_ms_ %= 1000;
  if (secs == 0) return;
  struct tm tm {};
  tm.tm_year = now_.year - 1900;
  tm.tm_mon = now_.month - 1;
  tm.tm_mday = now_.day;
  tm.tm_hour = now_.hour;
  tm.tm_min = now_.minute;
  // May pass 59: timegm carries 14:30:65 to 14:31:05, in UTC, so no daylight-saving jump.
  tm.tm_sec = now_.second + int(secs);
  time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  now_ = LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

}  // namespace gabline
