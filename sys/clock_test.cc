#include "sys/clock.h"

#include <gtest/gtest.h>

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
  for (int i = 0; i < 4; ++i) clock.Advance(250);
  EXPECT_EQ(clock.Now().second, 1);
  EXPECT_EQ(clock.MonotonicMs(), 1000);
}

}  // namespace
}  // namespace gabline
