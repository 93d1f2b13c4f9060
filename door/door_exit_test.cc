/*
 * Runs the door's way out on a test door and then inspects what was sent to the caller, shown on
 * the local screen, written to the sysop log and closed on the channel. DoorExit leaves by
 * throwing, so most tests go through a helper that catches the end and reports whether the exit
 * code was 0.
 */
#include "door/door_exit.h"

#include <gtest/gtest.h>

#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

// Uses kQuit, an end that does not hold the farewell on screen. An exception other than DoorEnded
// passes through and fails the test.
bool Ends(Door& door, const std::string& mode) {
  try {
    DoorExit(door, mode, SessionEnd::kQuit);
  } catch (const DoorEnded& e) {
    return e.exit_code == 0;
  }
  return false;
}

// 97 is cut to 78, leaving 2 and a pad of 1, which stays odd because 2 halves exactly. 77 leaves
// 3, whose half 1 goes up to 2; 75 leaves 5, whose half is already 2; 73 leaves 7, whose half 3
// goes up to 4.
TEST(FarewellPadTest, CutAt78AndHalvesToEven) {
  struct Case {
    size_t length;
    int pad;
  };
  const std::vector<Case> cases = {{97, 1}, {78, 1}, {77, 2}, {75, 2}, {73, 4}, {40, 20}};
  for (const Case& c : cases) EXPECT_EQ(FarewellPad(std::string(c.length, 'x')), c.pad) << c.length;
}

TEST(DoorExitTest, FarewellWithoutAnsiIsPaddedAndWithoutMarkup) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.session.AnsiOn = 0;
  t.door.session.DropFileType = kGtuserBbs;  // nothing to write back
  // Makes the reload text 18 + 70 + 9 = 97 characters, past both the cut and the row. One blank,
  // 18 characters and 60 B's fill 79 columns, and the other 10 wrap.
  t.door.settings.ConfigBbsName = std::string(70, 'B');
  ASSERT_TRUE(Ends(t.door, "y"));
  const std::string sent = t.channel.sent;
  EXPECT_EQ(sent.find_first_of("^|~`@{}"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("\x1b["), std::string::npos);
  // "PLEASE WAIT WHILE " + 70 + " RELOADS." cut to 78: pad 1. The line is
  // longer than a row: it goes on on the next one, never reaching column 80.
  EXPECT_NE(sent.find("\r\n Please wait while " + std::string(60, 'B') + "\r\n" +
                      std::string(10, 'B') + " reloads."),
            std::string::npos)
      << sent;
  // "Thank YOU FOR USING Fernbrook's Gabline " is 40: pad 20.
  EXPECT_NE(sent.find(std::string(20, ' ') + "Thank you for using Fernbrook's Gabline"),
            std::string::npos);
  EXPECT_EQ(t.channel.close_count, 1);
}

TEST(DoorExitTest, ModeNSaysNoFarewell) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.session.DropFileType = kGtuserBbs;
  ASSERT_TRUE(Ends(t.door, "N"));
  EXPECT_EQ(t.channel.sent.find("Thank you"), std::string::npos);
  EXPECT_EQ(t.channel.close_count, 1);
  // No complaint for GTUSER.BBS: the session's end is the sysop log's one line.
  EXPECT_EQ(t.dir.Read(kSysopLogName).find("Error"), std::string::npos);
  EXPECT_NE(t.dir.Read(kSysopLogName).find("Session end: node"), std::string::npos);
}

// Mode "Y" is ignored on this branch, so no farewell is sent. LocalMode must be 1 as well, since
// ReleaseEnds closes the channel whenever it is 0.
TEST(DoorExitTest, LocalStartReturnsToDosWithoutWriteBack) {
  TestDoor t;
  t.door.settings.LocalStart = true;
  t.door.settings.CommandWords = {"LOCAL"};
  t.door.session.LocalMode = 1;
  ASSERT_TRUE(Ends(t.door, "Y"));
  bool found = false;
  for (int row = 1; row <= 23; ++row)
    if (t.door.local.RowText(row).find("Returning you to DOS") != std::string::npos) found = true;
  EXPECT_TRUE(found);
  EXPECT_TRUE(t.channel.sent.empty());
  EXPECT_EQ(t.channel.close_count, 0);
  EXPECT_EQ(t.dir.Read(kSysopLogName).find("Error writing"), std::string::npos);
}

TEST(DoorExitTest, NoDropFileShowsTheWriteErrorBanner) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  // Type 0 is no known drop file, so the write fails and the banner path runs.
  t.door.session.DropFileType = 0;
  ASSERT_TRUE(Ends(t.door, "N"));
  EXPECT_NE(t.door.local.RowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_NE(t.dir.Read(kSysopLogName).find("Node 5: Error writing System File!!"),
            std::string::npos);
  EXPECT_TRUE(t.channel.sent.empty());  // nothing of it to the caller
}

// WriteBack updates the counters before it asks whether the type is written at all, so the change
// shows even for GTUSER.BBS. The clock moves 600,000 ms, ten minutes, and 60 becomes 50.
TEST(DoorExitTest, TimeCountersAreRecomputedBeforeTheWriteBack) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.session.DropFileType = kGtuserBbs;
  t.door.session.DoorStartMinute = 14 * 60 + 30;
  t.door.session.LogonMinute = 14 * 60 + 30;
  t.door.session.TimeLeftNow = 60;  // as the last status line left it
  t.clock.Advance(10 * 60 * 1000);
  ASSERT_TRUE(Ends(t.door, "N"));
  EXPECT_EQ(t.door.session.TimeLeftNow, 50);
}

// The first call sets ends_released, and the second returns before reaching ComClose.
TEST(DoorExitTest, ReleaseEndsTwiceClosesOnce) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  ReleaseEnds(t.door);
  ReleaseEnds(t.door);
  EXPECT_EQ(t.channel.close_count, 1);
}

}  // namespace
}  // namespace gabline
