#include "bridge/room_notices.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

constexpr int64_t kMinute = RoomNotices::kMinuteMs;

// 100 join/part cycles in a few seconds: three notices, then one line a
// minute later for the other 197; a quiet minute after that, notices are
// told one by one again.
TEST(RoomNoticesTest, ThreeJoinsOrLeavesAMinuteThenOneLineForTheRest) {
  RoomNotices notices;
  int told = 0;
  for (int i = 0; i < 200; ++i) told += notices.PeerNotice(i * 20) ? 1 : 0;
  EXPECT_EQ(told, 3);
  EXPECT_EQ(notices.NextDueMs(), kMinute);
  EXPECT_EQ(notices.MoreDue(kMinute - 1), 0);
  EXPECT_EQ(notices.MoreDue(kMinute), 197);
  EXPECT_EQ(notices.MoreDue(kMinute + 1), 0);
  EXPECT_EQ(notices.NextDueMs(), -1);
  // Still churning in the minute after the line: only counted.
  EXPECT_FALSE(notices.PeerNotice(kMinute + 10));
  EXPECT_EQ(notices.MoreDue(2 * kMinute), 1);
  // A minute without any: told again.
  EXPECT_TRUE(notices.PeerNotice(3 * kMinute + 5));
  EXPECT_EQ(notices.NextDueMs(), -1);
}

// A link that drops and comes back again and again: the room is told at
// most once a minute, each time the link's state of that moment.
TEST(RoomNoticesTest, TheLinkIsToldAtMostOnceAMinute) {
  using Told = RoomNotices::LinkNotice;
  RoomNotices notices;
  EXPECT_EQ(notices.LinkDue(0), Told::kNone);
  int downs = 0, backs = 0;
  for (int64_t t = 0; t < 40'000; t += 1200) {
    notices.Link(false);
    downs += notices.LinkDue(t) == Told::kDown;
    notices.Link(true);
    backs += notices.LinkDue(t + 600) == Told::kBack;
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(backs, 0);
  EXPECT_EQ(notices.NextDueMs(), kMinute);
  EXPECT_EQ(notices.LinkDue(kMinute - 1), Told::kNone);
  EXPECT_EQ(notices.LinkDue(kMinute), Told::kBack);
  EXPECT_EQ(notices.NextDueMs(), -1);
  // Down and back within that minute: the room, told "back", hears nothing.
  notices.Link(false);
  notices.Link(true);
  EXPECT_EQ(notices.LinkDue(kMinute + 10), Told::kNone);
  EXPECT_EQ(notices.LinkDue(3 * kMinute), Told::kNone);
}

}  // namespace
}  // namespace gabline
