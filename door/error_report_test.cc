/*
 * Drives ErrorText to its end against a scripted door and inspects what it leaves behind: the
 * local screen's cells, the bytes sent to the caller and the error log. Each run must finish by
 * throwing DoorEnded, so the checks come after the catch. Every case builds its own TestDoor,
 * because an ended door is marked as ending.
 */
#include "door/error_report.h"

#include <gtest/gtest.h>

#include "session/error_log.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

TEST(ErrorTextTest, UndefinedErrorIsShownLoggedAndEndsTheDoor) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  const int64_t before = t.clock.MonotonicMs();
  EXPECT_THROW(ErrorText(t.door, 8, 120), DoorEnded);
  EXPECT_TRUE(t.door.ending);
  EXPECT_EQ(t.channel.sent, "");  // the caller's screen is left alone
  // The door's own clock must move on by two seconds or more before the throw, so the error stays
  // on screen for a while.
  EXPECT_GE(t.clock.MonotonicMs() - before, 2000);
  // RowText counts from 0 and At from 1, so offset 19 is column 20. The 15 letters of the message
  // fill columns 20 to 34, and column 36 is the second blank before "Aborting".
  EXPECT_EQ(t.door.local.RowText(20).substr(19, 32), "Undefined error  Aborting.......");
  EXPECT_EQ(t.door.local.At(20, 20).attr, 0x8C);
  EXPECT_EQ(t.door.local.At(20, 36).attr, 0x0F);
  bool banner = false;
  for (int row = 8; row <= 15; ++row)
    for (int col = 20; col <= 67; ++col)
      if (t.door.local.At(row, col).ch == '#' && t.door.local.At(row, col).attr == 207)
        banner = true;
  EXPECT_TRUE(banner);
  EXPECT_NE(t.dir.Read(kErrorLogName).find("ERROR #  8  in Line 120 "), std::string::npos);
}

TEST(ErrorTextTest, ShownWithTheLocalDisplayOffToo) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.session.LocalScreenOn = 0;
  EXPECT_THROW(ErrorText(t.door, 61, 3), DoorEnded);
  EXPECT_EQ(t.door.local.RowText(20).substr(19, 9), "Disk Full");
}

TEST(ErrorTextTest, ACallerOnAnOpenLineIsToldInPlainText) {
  struct Case {
    const char* name;
    bool opened;
    int16_t local_mode;
    std::string sent;
  } cases[] = {
      {"open line", true, 0,
       "Sorry, the chat is not available on this node right now. Please tell the sysop.\r\n"},
      {"line not open yet", false, 0, ""},
      {"local session", true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.MakeRemoteAnsiCaller();
    t.door.channel_opened = c.opened;
    t.door.session.LocalMode = c.local_mode;
    EXPECT_THROW(ErrorText(t.door, 55, 7), DoorEnded);
    EXPECT_EQ(t.channel.sent, c.sent);
  }
}

}  // namespace
}  // namespace gabline
