#include "session/sysop_log.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

TEST(SysopLogTest, DateTimeNodeAndNoControlCharacters) {
  TestDoor t;
  t.door.session.NodeNumber = 5;
  SysopLog(t.door, "bad \x1b[2J name");
  EXPECT_EQ(t.dir.Read(kSysopLogName), "03-03-2026 14:30:05 Node 5: bad ?[2J name\n");
}

}  // namespace
}  // namespace gabline
