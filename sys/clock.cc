/*
 * Converts between local calendar time and nanosecond stamps by the C library's time zone rules,
 * and reads the kernel's clocks for the time of day, timeouts and file stamps.
 */
#include "sys/clock.h"

#include <time.h>

namespace gabline {

int64_t EpochNs(const LocalTime& t) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // With -1 mktime works out whether daylight saving applies on that date; a fixed 0 would put
  // summer stamps an hour off.
  tm.tm_isdst = -1;
  return int64_t(mktime(&tm)) * 1'000'000'000;
}

LocalTime LocalTimeAt(int64_t epoch_ns) {
  int64_t secs = epoch_ns / 1'000'000'000;
  // Division truncates toward zero, so a negative stamp with a fraction must step back: -1 ns
  // divides to 0 and becomes second -1.
  if (epoch_ns < 0 && epoch_ns % 1'000'000'000 != 0) --secs;
  time_t t = time_t(secs);
  struct tm tm {};
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

LocalTime SystemClock::Now() {
  time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

int64_t SystemClock::MonotonicMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t SystemClock::FileStampNs() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SystemClock::SleepMs(int64_t ms) {
  if (ms <= 0) return;
  struct timespec ts {
    ms / 1000, (ms % 1000) * 1000000
  };
  // An interrupted nanosleep leaves the remaining time in ts, so the next pass sleeps only the
  // rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace gabline
