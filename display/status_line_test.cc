/*
 * Draws the sysop's two status rows on a test screen and reads the cells back, so a shift of one
 * column or a wrong colour fails a test. The fixture sets up one remote caller with the clock at
 * 14:30. Each TEST_F starts from a fresh copy, changes a few session fields, calls StatusLine or
 * SysopKeyLine and compares cells by row and column. The TimeCountersTest cases build their own
 * TestDoor and call UpdateTimeCounters directly. Calls within one test share a door, so a later
 * call starts from the state the earlier one left.
 */
#include "display/status_line.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

class StatusLineTest : public ::testing::Test {
 protected:
  StatusLineTest() {
    t.MakeRemoteAnsiCaller();
    SessionRecord& s = t.door.session;
    s.ConnectSpeed = "38400";
    s.ErrorCorrecting = 1;
    s.LogonTime = "14:02";
    s.LastCallDate = "03-01-26";
    s.SecurityLevel = 110;
    s.TimesOn = 42;
    s.Uploads = 3;
    s.Downloads = 17;
    // Both start times are minutes since midnight. With the clock at 870, the door start at 860
    // gives 10 minutes in the door and the logon at 842 gives 28 minutes used, the figures the
    // tests below expect.
    s.DoorStartMinute = 14 * 60 + 20;  // the clock stands at 14:30
    s.LogonMinute = 14 * 60 + 2;
    // A position away from the corner, so that a drawing routine which leaves the cursor elsewhere
    // is noticed.
    t.door.screen.CursorRow = 7;
    t.door.screen.CursorCol = 12;
  }
  // Rows and columns count from 1 as on the screen, while substr counts from 0, hence the col - 1.
  std::string Row(int row, int col, int len) {
    return t.door.local.RowText(row).substr(size_t(col - 1), size_t(len));
  }
  TestDoor t;
};

TEST_F(StatusLineTest, CallerStatusCells) {
  StatusLine(t.door);
  EXPECT_EQ(Row(24, 1, 2), "5 ");
  EXPECT_EQ(t.door.local.At(24, 1).attr, 0x4E);
  // The node field is two cells wide, so the blank after a one-digit node carries the field's
  // colour too.
  EXPECT_EQ(t.door.local.At(24, 2).attr, 0x4E);
  EXPECT_EQ(Row(24, 3, 18), "(38400E) Bob Smith");
  EXPECT_EQ(t.door.local.At(24, 3).attr, 0x70);
  EXPECT_EQ(Row(24, 27, 25), "Fernbrook's Gabline 1.0.0");  // (79 - 25) / 2
  EXPECT_EQ(Row(24, 70, 4), "  28");
  EXPECT_EQ(Row(24, 75, 5), "14:02");
  EXPECT_EQ(Row(25, 1, 2), "G ");
  EXPECT_EQ(Row(25, 3, 12), "(03-01-26)  ");
  EXPECT_EQ(Row(25, 15, 10), "Sec(0)=110");
  EXPECT_EQ(Row(25, 27, 24), "Times On=42  Up:Dn=3:17 ");
  EXPECT_EQ(Row(25, 60, 9), "HOME=Help");
  EXPECT_EQ(Row(25, 70, 4), "  50");  // 60 - 0 - 10 minutes in the door
  EXPECT_EQ(Row(25, 75, 5), "14:30");
  // The last cell of the row has to carry the bar's colour as well, although no text reaches it.
  EXPECT_EQ(t.door.local.At(25, 80).attr, 0x70);
  EXPECT_EQ(t.door.screen.StatusMode, 0);
  // The session gets its window, colour and cursor back.
  EXPECT_EQ(t.door.local.window_top(), 1);
  // Rows 24 and 25 must stay outside the window, or the session's scrolling would move them.
  EXPECT_EQ(t.door.local.window_bottom(), 23);
  EXPECT_EQ(t.door.local.attr(), 0x0F);
  EXPECT_EQ(t.door.local.row(), 7);
  EXPECT_EQ(t.door.local.col(), 12);
  EXPECT_TRUE(t.door.local.cursor_visible());
}

TEST_F(StatusLineTest, NodeAndConnection) {
  // A two-digit node fills both cells of its field, so the speed follows without a blank.
  // ErrorCorrecting is still 1 here, which shows that LocalMode alone drops the "E".
  t.door.session.NodeNumber = 12;
  t.door.session.LocalMode = 1;  // no "E" for a local session
  StatusLine(t.door);
  EXPECT_EQ(Row(24, 1, 20), "12(38400) Bob Smith ");
}

TEST_F(StatusLineTest, MinutesUsedFourDigitsFromColumn70) {
  t.door.session.LogonMinute = t.door.session.DoorStartMinute;
  struct Case {
    int used;
    const char* cells;  // columns 69-74
  } cases[] = {{999, "  999 "}, {1000, " 1000 "}, {5, "    5 "}};
  for (const auto& c : cases) {
    // Logged on `used` minutes ago (across midnight when need be).
    int logon = (14 * 60 + 30 - c.used) % 1440;
    // The remainder keeps the sign in C++: for 999 minutes, 870 - 999 gives -129, and adding 1440
    // makes it 1311, which is 21:51 the evening before.
    if (logon < 0) logon += 1440;
    t.door.session.LogonMinute = int16_t(logon);
    StatusLine(t.door);
    EXPECT_EQ(t.door.session.MinutesUsed, c.used);
    // The number is right-aligned in columns 70-73. Reading one cell more on each side shows that
    // a fourth digit grows into column 70 and spills into neither neighbour.
    EXPECT_EQ(Row(24, 69, 6), c.cells) << c.used;
  }
}

TEST_F(StatusLineTest, TimesOnForms) {
  struct Case {
    int16_t times;
    const char* text;
  } cases[] = {{5, "Times On= 5   Up:Dn"},
               {42, "Times On=42  Up:Dn"},
               {123, "Times On=123  Up:Dn"},
               {1234, "Times On=1,234  Up:Dn"},
               {12345, "Times On=12,345  Up:Dn"}};
  // The text after the number is not held at a fixed column: "Up:Dn" starts in column 40 for 42,
  // 41 for 5 or 123, and 44 for 12,345. A single digit gets a blank before it and one more behind
  // it.
  for (const auto& c : cases) {
    t.door.session.TimesOn = c.times;
    StatusLine(t.door);
    const std::string want = c.text;
    EXPECT_EQ(Row(25, 27, int(want.size())), want) << c.times;
  }
}

TEST_F(StatusLineTest, LongNamePushesTheTitle) {
  // The centred title would start in column 27, inside this name. It moves to column 38 instead,
  // two blanks after the name's end, and is not cut.
  t.door.session.UserName = "Bartholomew Higginbotham";  // columns 12-35
  StatusLine(t.door);
  EXPECT_EQ(Row(24, 12, 24), "Bartholomew Higginbotham");
  EXPECT_EQ(Row(24, 36, 2), "  ");
  EXPECT_EQ(Row(24, 38, 25), "Fernbrook's Gabline 1.0.0");
}

TEST_F(StatusLineTest, SysopFlagBlinksForPcboardDropFiles) {
  t.door.session.SysopFlag = "*";
  StatusLine(t.door);
  EXPECT_EQ(t.door.local.At(24, 74).ch, ' ');
  // The same flag drew nothing under the fixture's drop file type; only the type changes between
  // the two calls.
  t.door.session.DropFileType = kPcboardSys;
  StatusLine(t.door);
  EXPECT_EQ(t.door.local.At(24, 74).ch, '*');
  // 0xF0 is the bar's 0x70 with the blink bit 0x80 added. Column 75 is checked next so that the
  // blinking cannot run on into the clock.
  EXPECT_EQ(t.door.local.At(24, 74).attr, 0xF0);
  EXPECT_EQ(t.door.local.At(24, 75).attr, 0x70);
}

TEST_F(StatusLineTest, PlainCallerShowsA) {
  t.door.session.AnsiOn = 0;
  StatusLine(t.door);
  EXPECT_EQ(Row(25, 1, 1), "A");
}

TEST_F(StatusLineTest, DisplayOffStillCountsAndKeepsTheModelCurrent) {
  t.door.session.LocalScreenOn = 0;
  StatusLine(t.door);
  EXPECT_EQ(t.door.session.MinutesUsed, 28);
  EXPECT_EQ(t.door.session.TimeLeftNow, 50);
  // With LocalScreenOn 0 the row's cells are still filled in, so the status is already there when
  // the display comes back.
  EXPECT_EQ(Row(24, 1, 2), "5 ");
}

struct CounterCase {
  const char* name;
  int now_hour, now_minute;
  int16_t door_start, logon, time_left, time_adjust;
  int16_t in_door, used, left_now;
};

// Time left is time_left - time_adjust - in_door, held at 0 or above, so a negative adjustment
// adds time: 10 + 5 - 12 = 3, while 10 + 5 - 16 = -1 becomes 0. Across midnight a day is added:
// from 1438 to minute 3 is 3 + 1440 - 1438 = 5.
TEST(TimeCountersTest, MidnightAndLimits) {
  const CounterCase cases[] = {
      {"door across midnight", 0, 3, 23 * 60 + 58, 23 * 60 + 50, 60, 0, 5, 13, 55},
      {"logon before midnight, door before", 0, 10, 23 * 60 + 55, 1430, 60, 0, 15, 20, 45},
      {"logon before midnight, door after", 0, 10, 5, 1430, 60, 0, 5, 20, 55},
      {"time added", 12, 12, 12 * 60, 12 * 60, 10, -5, 12, 12, 3},
      {"never negative", 12, 16, 12 * 60, 12 * 60, 10, -5, 16, 16, 0},
      {"taken away", 12, 1, 12 * 60, 11 * 60, 30, 10, 1, 61, 19},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.clock.Set(LocalTime{2026, 3, 4, c.now_hour, c.now_minute, 30, 3});
    SessionRecord& s = t.door.session;
    s.DoorStartMinute = c.door_start;
    s.LogonMinute = c.logon;
    s.TimeLeft = c.time_left;
    s.TimeAdjust = c.time_adjust;
    UpdateTimeCounters(t.door);
    EXPECT_EQ(s.MinutesInDoor, c.in_door);
    EXPECT_EQ(s.MinutesUsed, c.used);
    EXPECT_EQ(s.TimeLeftNow, c.left_now);
  }
}

TEST(TimeCountersTest, UpdateDrawsNothing) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  UpdateTimeCounters(t.door);
  EXPECT_EQ(t.door.local.RowText(24), std::string(80, ' '));
}

TEST_F(StatusLineTest, KeyHelpForOtherDropFiles) {
  t.door.session.PrinterOn = -1;
  t.door.session.CallerAlarmOn = -1;
  SysopKeyLine(t.door);
  EXPECT_EQ(t.door.screen.StatusMode, 1);
  const std::string row24 = t.door.local.RowText(24);
  // Codes 24 and 27 are the up and left arrows of CP437. Adding a char to a std::string appends
  // that one character, not its number.
  EXPECT_EQ(row24.substr(0, 20), std::string("5  ") + char(24) + " = Add Time     ");
  EXPECT_NE(row24.find(std::string(1, char(27)) + " = Subtract Level"), std::string::npos);
  EXPECT_EQ(t.door.local.RowText(25),
            "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat ");
  EXPECT_EQ(t.door.local.window_bottom(), 23);

  // The second call relies on the StatusMode 1 left by the first and must redraw the caller
  // status, not just reset the mode.
  SysopKeyLine(t.door);
  EXPECT_EQ(t.door.screen.StatusMode, 0);
  EXPECT_EQ(Row(25, 60, 9), "HOME=Help");
}

TEST_F(StatusLineTest, KeyHelpForPcboardDropFiles) {
  // With this type the ALT-N and ALT-X keys come first, and the up arrow moves from column 4 to
  // column 33.
  t.door.session.DropFileType = kUsersSys;
  t.door.session.PageBellOn = -1;
  SysopKeyLine(t.door);
  EXPECT_EQ(Row(24, 1, 30), "5 ALT-N = NEXT   ALT-X = DOS  ");
  EXPECT_EQ(Row(24, 33, 12), std::string(1, char(24)) + " = Time+   ");
  EXPECT_EQ(Row(25, 1, 25), "  F3=Print[N]  F4=Page[Y]");
}

TEST_F(StatusLineTest, KeyLineFlipsWithTheDisplayOff) {
  // The mode must flip even when the display is off, or the next key press would show the wrong
  // rows.
  t.door.session.LocalScreenOn = 0;
  SysopKeyLine(t.door);
  EXPECT_EQ(t.door.screen.StatusMode, 1);
  SysopKeyLine(t.door);
  EXPECT_EQ(t.door.screen.StatusMode, 0);
}

}  // namespace
}  // namespace gabline
