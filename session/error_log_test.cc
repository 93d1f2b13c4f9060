/*
 * Pins the exact wording and spacing of the error texts and log lines, first through the two pure
 * functions, then through AppendErrorLog on a TestDoor whose files are read back.
 */
#include "session/error_log.h"

#include <gtest/gtest.h>

#include "session/sysop_log.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

TEST(ErrorMessageTest, Table) {
  EXPECT_EQ(ErrorMessage(53), "File not found");
  EXPECT_EQ(ErrorMessage(61), "Disk Full");
  EXPECT_EQ(ErrorMessage(75), "Path/File access error");
  EXPECT_EQ(ErrorMessage(76), "Path not found");
  // 8 and 12 fall in gaps of the table, and 77 is just past its last number.
  for (int unknown : {0, 8, 12, 77, -1, 1000}) EXPECT_EQ(ErrorMessage(unknown), "Undefined error");
}

TEST(ErrorLogTest, LineForError53AtLocation120) {
  LocalTime at{2026, 3, 3, 14, 30, 5, 2};
  const std::string expected = std::string("Portico: ERROR # ") + " 53 " + " in Line" + " 120 " +
                               " ON " + "03-03-2026" + " AT " + "14:30:05" + "\r\n";
  EXPECT_EQ(ErrorLogLine(53, 120, at), expected);
  // Thirty characters stop before the date: 17 for the prefix, 3 for "-1 ", 8 for " in Line" and 2
  // for " 0".
  EXPECT_EQ(ErrorLogLine(-1, 0, at).substr(0, 30), "Portico: ERROR # -1  in Line 0");
}

TEST(ErrorLogTest, TwoFailuresLeaveTwoLinesOlderFirst) {
  TestDoor t;
  AppendErrorLog(t.door, 53, 120);
  // 61 seconds change both minute and second: 14:30:05 becomes 14:31:06.
  t.clock.Advance(61 * 1000);
  AppendErrorLog(t.door, 8, 7);
  EXPECT_EQ(t.dir.Read(kErrorLogName),
            "Portico: ERROR #  53  in Line 120  ON 03-03-2026 AT 14:30:05\r\n"
            "Portico: ERROR #  8  in Line 7  ON 03-03-2026 AT 14:31:06\r\n");
  // A headless node's sysop finds the report in the sysop log too.
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(log.find("ERROR # 53 in Line 120: File not found"), std::string::npos);
  EXPECT_NE(log.find("ERROR # 8 in Line 7: Undefined error"), std::string::npos);
}

}  // namespace
}  // namespace gabline
