/*
 * Checks that the fake clock carries milliseconds into seconds and days, and that file stamps
 * agree with each clock's Now().
 */
#include "sys/clock.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"

namespace gabline {
namespace {

TEST(FakeClockTest, AdvancePassesMidnightIntoTheNextDay) {
  FakeClock clock(LocalTime{2026, 12, 31, 23, 59, 59, 4});
  EXPECT_EQ(clock.Now().SecondsSinceMidnight(), 23 * 3600 + 59 * 60 + 59);
  clock.Advance(1000);
  LocalTime t = clock.Now();
  EXPECT_EQ(t.SecondsSinceMidnight(), 0);
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
}

TEST(FakeClockTest, SubSecondStepsAddUp) {
  FakeClock clock(LocalTime{2026, 3, 3, 10, 0, 0, 2});
  // A clock that dropped the fraction at each step would still show second 0 here.
  for (int i = 0; i < 4; ++i) clock.Advance(250);
  EXPECT_EQ(clock.Now().second, 1);
  EXPECT_EQ(clock.MonotonicMs(), 1000);
}

TEST(ClockTest, FileStampsFollowEachClock) {
  FakeClock fake(LocalTime{2026, 3, 3, 14, 30, 5, 2});
  EXPECT_EQ(fake.FileStampNs(), EpochNs(fake.Now()));
  fake.Advance(1500);
  // 1500 ms after 14:30:05 is 14:30:06.5; the stamp drops the half second.
  EXPECT_EQ(fake.FileStampNs(), EpochNs(LocalTime{2026, 3, 3, 14, 30, 6, 2}));
  // The machine's clock stamps to the nanosecond, within the second Now() names.
  SystemClock real;
  // Now() must be read before the stamp, or the lower bound could fail; two seconds of room lets
  // the second turn between the reads.
  const int64_t before = EpochNs(real.Now());
  const int64_t stamp = real.FileStampNs();
  EXPECT_GE(stamp, before);
  EXPECT_LT(stamp, before + 2'000'000'000);
}

}  // namespace
}  // namespace gabline
