/*
 * Checks the exact text SysopLog writes, both to the door's own log file and, when that file
 * cannot be written, to the system log.
 */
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
  // The ESC byte turns into a single "?", while the printable "[2J" after it stays.
  EXPECT_EQ(t.dir.Read(kSysopLogName), "03-03-2026 14:30:05 Node 5: bad ?[2J name\n");
}

TEST(SysopLogTest, ALogThatCannotBeWrittenGoesToTheSystemLog) {
  TestDoor t;
  t.door.session.NodeNumber = 4;
  t.door.door_dir = t.dir.path() + "/missing";
  SysopLog(t.door, "cannot lock NODE4.LCK in somewhere: Permission denied");
  ASSERT_EQ(t.system_log.lines.size(), 1u);
  EXPECT_EQ(t.system_log.lines[0],
            t.door.door_dir +
                "/GABLINE.LOG cannot be written (No such file or directory): "
                "03-03-2026 14:30:05 Node 4: cannot lock NODE4.LCK in somewhere: "
                "Permission denied");
  // A log that can be written sends nothing there.
  t.door.door_dir = t.dir.path();
  // The count below stays at 1 because the door directory exists again.
  SysopLog(t.door, "fine");
  EXPECT_EQ(t.system_log.lines.size(), 1u);
}

}  // namespace
}  // namespace gabline
