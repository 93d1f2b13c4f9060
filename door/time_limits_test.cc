/*
 * Pins down the door's limits on idle time and time left, the sysop keys and the timing of the
 * idle checks, without real waiting. A test sets up a door on a settable clock, calls the function
 * directly or through the line editor, then reads the outcome from session fields, the bytes sent
 * to the caller and the local screen model. An end of the door is caught by DoorEnds and reported
 * as true, so a test can go on to look at what was sent. Limits are tried on both sides of their
 * boundary.
 */
#include "door/time_limits.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/line_edit.h"
#include "door/scripted_keys_test_support.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::DoorEnds;
using testing::ScriptedChannel;
using testing::TestDoor;

// Gives each test its own remote caller with 60 minutes left, so that neither limit is near until
// a test moves one.
class TimeLimitsTest : public ::testing::Test {
 protected:
  TimeLimitsTest() {
    t.MakeRemoteAnsiCaller();
    SessionRecord& s = t.door.session;
    s.DropFileType = kDoor32Sys;  // nothing to write back when the door ends
    // Starting both minutes at the clock's present minute means no time has been used up yet.
    s.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeftNow = 60;
  }
  // Checks with the last key `idle` seconds ago; true when the door ended.
  bool CheckIdle(int idle) {
    // There is no wrap at midnight here: idle must be less than the seconds gone today, or last
    // falls below 1 and CheckTimeLimits takes it as unset. A reset of last stays in this local.
    int32_t last = t.clock.Now().SecondsSinceMidnight() - idle;
    return DoorEnds([&] { CheckTimeLimits(t.door, last); });
  }
  TestDoor t;
};

// The corrected limit is written back to the settings, not just used for the one check, and 60
// itself is kept.
TEST_F(TimeLimitsTest, LimitBelow60CountsAs300) {
  t.door.settings.InactivityLimit = 59;
  EXPECT_FALSE(CheckIdle(0));
  EXPECT_EQ(t.door.settings.InactivityLimit, 300);
  t.door.settings.InactivityLimit = 60;
  EXPECT_FALSE(CheckIdle(0));
  EXPECT_EQ(t.door.settings.InactivityLimit, 60);
}

// The comparison is strictly greater than the limit, so 301 is the first second that ends the
// door.
TEST_F(TimeLimitsTest, Idle300GoesOnAnd301EndsWithTheAnnouncement) {
  t.door.settings.InactivityLimit = 300;
  EXPECT_FALSE(CheckIdle(300));
  const int64_t before = t.clock.MonotonicMs();
  EXPECT_TRUE(CheckIdle(301));
  EXPECT_GE(t.clock.MonotonicMs() - before, 3000);  // the three seconds' pause
  EXPECT_NE(t.channel.sent.find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
  EXPECT_NE(t.channel.sent.find('\a'), std::string::npos);
}

// The part after the point is hundredths of a minute: for 90 seconds the remainder 30 gives 30 *
// 100 / 60 = 50, hence 1.50.
TEST_F(TimeLimitsTest, AnnouncementOfEachLimit) {
  const struct {
    int16_t limit;
    const char* text;
  } cases[] = {{300, "Keyboard timeout after 5.0 minutes . . ."},
               {90, "Keyboard timeout after 1.50 minutes . . ."},
               {61, "Keyboard timeout after 1.1 minutes . . ."}};
  for (const auto& c : cases) {
    // Each limit ends its door, so each gets a new one and the text found can only come from that
    // case.
    TestDoor d;
    d.MakeRemoteAnsiCaller();
    d.door.session.DropFileType = kDoor32Sys;
    d.door.session.TimeLeftNow = 60;
    d.door.settings.InactivityLimit = c.limit;
    int32_t last = d.clock.Now().SecondsSinceMidnight() - c.limit - 1;
    EXPECT_TRUE(DoorEnds([&] { CheckTimeLimits(d.door, last); })) << c.limit;
    EXPECT_NE(d.channel.sent.find(c.text), std::string::npos) << c.limit;
  }
}

TEST_F(TimeLimitsTest, TwoMinutesLeftGoOnOneEnds) {
  t.door.session.TimeLeftNow = 2;
  // CheckTimeLimits reads TimeLeftNow as it stands and does not recompute it, so the value set
  // above holds. Idle 0 rules out the keyboard timeout.
  EXPECT_FALSE(CheckIdle(0));
  t.door.session.TimeLeftNow = 1;
  EXPECT_TRUE(CheckIdle(0));
  EXPECT_NE(t.channel.sent.find("Sorry, but your time has expired!"), std::string::npos);
}

TEST_F(TimeLimitsTest, UnsetLastKeyTimeIsSetToNow) {
  int32_t last = 0;
  CheckTimeLimits(t.door, last);
  EXPECT_EQ(last, t.clock.Now().SecondsSinceMidnight());
}

TEST_F(TimeLimitsTest, IdleSpellAcrossMidnightCountsAcrossIt) {
  t.door.settings.InactivityLimit = 300;
  // At 00:04:00 now is 240 and last is 86280; the difference of -86040 plus 86400 gives 360 idle
  // seconds, past the limit of 300.
  t.clock.Set(LocalTime{2026, 3, 4, 0, 4, 0, 3});
  int32_t last = 23 * 3600 + 58 * 60;  // six minutes before
  EXPECT_TRUE(DoorEnds([&] { CheckTimeLimits(t.door, last); }));
}

// Both ends of a window belong to it. The 2000 ms are the pause RefreshPort makes between closing
// and opening the port.
TEST_F(TimeLimitsTest, SerialLineIsRefreshedInTheIdleWindowsOnly) {
  ScriptedChannel line(t.clock);
  line.reopenable = true;
  t.door.io.channel = &line;
  t.door.session.ComPort = 2;
  const struct {
    int idle;
    bool refresh;
  } cases[] = {{49, false}, {50, true},  {55, true},  {56, false},
               {110, true}, {115, true}, {116, false}};
  for (const auto& c : cases) {
    line.open_count = line.close_count = 0;
    const int64_t before = t.clock.MonotonicMs();
    int32_t last = t.clock.Now().SecondsSinceMidnight() - c.idle;
    CheckTimeLimits(t.door, last);
    EXPECT_EQ(line.close_count, c.refresh ? 1 : 0) << c.idle;
    EXPECT_EQ(line.open_count, c.refresh ? 1 : 0) << c.idle;
    EXPECT_EQ(t.clock.MonotonicMs() - before, c.refresh ? 2000 : 0) << c.idle;
  }
}

TEST_F(TimeLimitsTest, StandardIoAndLocalCallsAreNeverReopened) {
  // The standard-I/O line has nothing to reopen: no close, no pause.
  const int64_t before = t.clock.MonotonicMs();
  // 52 lies inside the first window, so only CanReopen can hold the refresh back.
  EXPECT_FALSE(CheckIdle(52));
  EXPECT_EQ(t.channel.close_count, 0);
  EXPECT_EQ(t.clock.MonotonicMs(), before);

  // Now the line could be reopened, and LocalMode alone must prevent it.
  ScriptedChannel line(t.clock);
  line.reopenable = true;
  t.door.io.channel = &line;
  t.door.session.LocalMode = 1;
  EXPECT_FALSE(CheckIdle(52));
  EXPECT_EQ(line.close_count, 0);
}

TEST_F(TimeLimitsTest, CarrierGoneAfterARefreshEndsTheDoor) {
  ScriptedChannel line(t.clock);
  line.reopenable = true;
  t.door.io.channel = &line;
  line.carrier_lost = true;
  // 52 idle seconds are below even the smallest accepted limit of 60, and time is left, so the end
  // can only come from the lost carrier.
  EXPECT_TRUE(CheckIdle(52));
}

class SysopKeysTest : public TimeLimitsTest {
 protected:
  void Press(int scan) {
    // An extended key has its scan code in the high byte and zero in the low one: cursor up, 72,
    // becomes 18432.
    t.door.input.KeyCode = int16_t(scan * 256);
    HandleSysopKey(t.door);
  }
};

TEST_F(SysopKeysTest, CursorUpThreeTimesGivesFifteenMinutesOnTheStatusLine) {
  // Through the editor, as the sysop would press them.
  for (int i = 0; i < 3; ++i) t.console.PressExtended(72);
  // Enter finishes the line; without it LineEdit would go on waiting for input.
  t.console.Press('\r');
  LineEdit(t.door, {.maxLen = 80, .promptFore = 11, .echo = 1});
  // TimeAdjust counts against the caller, so three steps of -5 raise the time left from 60 to 75.
  EXPECT_EQ(t.door.session.TimeAdjust, -15);
  EXPECT_EQ(t.door.session.TimeLeftNow, 75);
  EXPECT_EQ(t.door.local.RowText(25).substr(70, 3), " 75");
}

TEST_F(SysopKeysTest, TimeAndLevelKeys) {
  t.door.session.SecurityLevel = 20;
  Press(80);  // cursor down
  EXPECT_EQ(t.door.session.TimeAdjust, 5);
  Press(75);  // cursor left
  EXPECT_EQ(t.door.session.SecurityLevel, 19);
  Press(77);  // cursor right
  Press(77);
  EXPECT_EQ(t.door.session.SecurityLevel, 21);
}

// ShowToggle sets StatusMode to 0 before SysopKeyLine flips it. Without that, the second F3 would
// flip the row back to the plain status line.
TEST_F(SysopKeysTest, F3TwiceLeavesThePrinterAsItWasAndTheKeyHelpShown) {
  t.door.session.PrinterOn = 0;
  Press(61);
  EXPECT_EQ(t.door.session.PrinterOn, -1);
  EXPECT_EQ(t.door.screen.StatusMode, 1);
  Press(61);
  EXPECT_EQ(t.door.session.PrinterOn, 0);
  EXPECT_EQ(t.door.screen.StatusMode, 1);
  EXPECT_NE(t.door.local.RowText(25).find("F3=Print[N]"), std::string::npos);
}

TEST_F(SysopKeysTest, F4AndF7ToggleTheirFlags) {
  t.door.session.PageBellOn = -1;
  t.door.session.CallerAlarmOn = 5;  // anything but -1 becomes -1
  Press(62);
  Press(65);
  EXPECT_EQ(t.door.session.PageBellOn, 0);
  EXPECT_EQ(t.door.session.CallerAlarmOn, -1);
}

TEST_F(SysopKeysTest, HomeSwitchesBetweenStatusAndKeyHelp) {
  Press(71);
  EXPECT_EQ(t.door.screen.StatusMode, 1);
  Press(71);
  EXPECT_EQ(t.door.screen.StatusMode, 0);
}

// The same letter pressed again blanks the flag, so ALT-N starts from a blank one in each case.
TEST_F(SysopKeysTest, AltXAndAltNOnlyForThePcboardDropFiles) {
  const struct {
    int16_t type;
    bool acts;
  } cases[] = {{kPcboardSys, true}, {kUsersSys, true}, {kDoorSys, false}, {kDoor32Sys, false}};
  for (const auto& c : cases) {
    t.door.session.DropFileType = c.type;
    t.door.session.SysopFlag = " ";
    Press(45);  // ALT-X
    EXPECT_EQ(t.door.session.SysopFlag, c.acts ? "X" : " ") << c.type;
    Press(45);
    EXPECT_EQ(t.door.session.SysopFlag, " ") << c.type;
    Press(49);  // ALT-N
    EXPECT_EQ(t.door.session.SysopFlag, c.acts ? "N" : " ") << c.type;
  }
}

TEST_F(SysopKeysTest, F8SendsTheCallerBack) {
  // 16896 is 66 * 256, the extended code of F8.
  t.door.input.KeyCode = 16896;
  EXPECT_TRUE(DoorEnds([&] { HandleSysopKey(t.door); }));
  EXPECT_NE(t.channel.sent.find("Thank you for using"), std::string::npos);
}

// Row 1 must read the same while the display is off, because the model keeps following the session
// and only the console's view is blanked.
TEST_F(SysopKeysTest, F9TurnsTheDisplayOffAndOnWithoutTouchingTheModel) {
  t.door.local.Write("session text");
  const std::string row1 = t.door.local.RowText(1);
  Press(67);
  EXPECT_EQ(t.door.session.LocalScreenOn, 0);
  EXPECT_EQ(t.door.local.RowText(1), row1);
  Press(67);
  EXPECT_EQ(t.door.session.LocalScreenOn, -1);
  EXPECT_EQ(t.door.local.RowText(1), row1);
}

TEST_F(SysopKeysTest, KeysOutsideTheTableDoNothing) {
  // A plain 'A' is 65, the same number as the scan code of F7, but with a zero high byte it
  // matches no table entry.
  t.door.input.KeyCode = 'A';
  EXPECT_FALSE(HandleSysopKey(t.door));
  t.door.input.KeyCode = 27;  // ESC belongs to the sysop chat's editor
  EXPECT_FALSE(HandleSysopKey(t.door));
}

TEST_F(TimeLimitsTest, IdleHeartbeatEndsACallerIdleAtThePromptPastTheirTime) {
  t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
  // TimeLeft is set here instead of TimeLeftNow, since the heartbeat recomputes the latter before
  // it checks the limits.
  t.door.session.TimeLeft = 3;
  IdleHeartbeat(t.door);  // 3 minutes left: goes on
  t.clock.Advance(2 * 60 * 1000);
  // Renewing the last key keeps idle at zero, so only the one minute left can end the door.
  t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
  EXPECT_TRUE(DoorEnds([&] { IdleHeartbeat(t.door); }));
  EXPECT_NE(t.channel.sent.find("Sorry, but your time has expired!"), std::string::npos);
}

TEST_F(TimeLimitsTest, IdleHeartbeatDrawsTheStatusLineOncePerSlot) {
  t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
  IdleHeartbeat(t.door);
  const int32_t slot = t.door.input.StatusSlot;
  EXPECT_EQ(slot, StatusSlotOf(t.clock.Now().SecondsSinceMidnight()));
  t.door.session.TimeAdjust = -10;
  // The mark stands in the time field of the status row, so any redraw would overwrite it.
  t.door.local.Put(25, 71, '#', 7);
  IdleHeartbeat(t.door);  // same slot: the row is not drawn again
  EXPECT_EQ(t.door.local.At(25, 71).ch, '#');
  // Thirty seconds is one whole slot, so the slot number changes wherever in a slot the test
  // began.
  t.clock.Advance(30 * 1000);
  IdleHeartbeat(t.door);
  EXPECT_EQ(t.door.local.RowText(25).substr(70, 3), " 70");
}

// The result is the nearer of two moments, never below 1. With 290 idle the slot is 25 seconds off
// but the deadline is 301 - 290 = 11.
TEST_F(TimeLimitsTest, TheIdleChecksAreNextDueAtTheSlotOrTheInactivityDeadline) {
  struct Case {
    int second;  // of the day, now
    int idle;    // seconds since the last key
    int16_t limit;
    int expected;
  } cases[] = {
      {14 * 3600 + 5, 0, 300, 25},    // next status slot
      {14 * 3600 + 29, 0, 300, 1},    // the slot boundary next second
      {14 * 3600 + 30, 0, 300, 30},   // just drawn: a whole slot
      {14 * 3600 + 5, 290, 300, 11},  // the time-out comes first
      {14 * 3600 + 5, 300, 300, 1},   // one beyond the limit
      {14 * 3600 + 5, 400, 300, 1},   // already past it
      {14 * 3600 + 5, 0, 59, 25},     // a limit below 60 counts as 300
      {24 * 3600 - 1, 0, 300, 1},     // midnight is a slot boundary
      {10, 295, 300, 6},              // idle spell across midnight
  };
  for (const Case& c : cases) {
    t.clock.Set(LocalTime{2024, 3, 1, c.second / 3600, c.second / 60 % 60, c.second % 60, 5});
    int32_t last = c.second - c.idle;
    // For second 10 and idle 295, last becomes -285 + 86400 = 86115, a key pressed yesterday; the
    // deadline is then 301 - 295 = 6.
    if (last < 0) last += 24 * 3600;
    t.door.input.LastKeyTime = last;
    t.door.settings.InactivityLimit = c.limit;
    EXPECT_EQ(SecondsToNextIdleCheck(t.door), c.expected) << c.second << " idle " << c.idle;
  }
}

// The refresh windows are only a few seconds wide, so sleeping up to a full slot could miss one.
TEST_F(TimeLimitsTest, AReopenableSerialLineIsCheckedEverySecond) {
  ScriptedChannel serial(t.clock);
  serial.reopenable = true;
  t.door.io.channel = &serial;
  t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
  EXPECT_EQ(SecondsToNextIdleCheck(t.door), 1);
}

}  // namespace
}  // namespace gabline
