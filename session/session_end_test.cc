/*
 * Checks the session-end line at two levels: its text, from SessionEndLine with given minutes, and
 * its writing, from LogSessionEnd with a clock the test sets. Each case builds a fresh TestDoor,
 * because the noted and logged flags in door.end would otherwise carry over and block the next
 * one.
 */
#include "session/session_end.h"

#include <gtest/gtest.h>

#include "session/sysop_log.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

TEST(SessionEndTest, TheLineNamesTheNodeCallerAliasMinutesAndTheFirstReason) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.chat_alias = "Bobby";
  t.door.chat_alias_chosen = true;
  // The time limit ends the call; the line is lost during the farewell.
  NoteSessionEnd(t.door, SessionEnd::kTimeLimit);
  // Ignored, because the call before it has already set door.end.noted.
  NoteSessionEnd(t.door, SessionEnd::kCarrierLost);
  EXPECT_EQ(SessionEndLine(t.door, 12),
            "Session end: node 5, caller \"Bob Smith\", alias \"Bobby\", 12 minutes: time limit");
}

TEST(SessionEndTest, WhatIsNotKnownYetIsSaidSo) {
  struct Case {
    bool chosen;
    std::string alias, caller;
    int minutes;
    SessionEnd why;
    std::string detail, want;
  };
  // Covers an alias not chosen against one chosen but empty, the singular for exactly 1 minute,
  // and the parentheses that appear only with a detail.
  const Case cases[] = {
      {false, "", "", 0, SessionEnd::kRefused, "node number 0",
       "Session end: node 5, caller unknown, alias not chosen, 0 minutes: refused (node number "
       "0)"},
      {true, "", "Ann Lee", 1, SessionEnd::kQuit, "",
       "Session end: node 5, caller \"Ann Lee\", alias none, 1 minute: quit"},
      {true, "Sue", "Sue Ray", 30, SessionEnd::kSysopKey, "",
       "Session end: node 5, caller \"Sue Ray\", alias \"Sue\", 30 minutes: the sysop's key "
       "(F8)"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.MakeRemoteAnsiCaller();
    t.door.session.UserName = c.caller;
    t.door.chat_alias = c.alias;
    t.door.chat_alias_chosen = c.chosen;
    NoteSessionEnd(t.door, c.why, c.detail);
    EXPECT_EQ(SessionEndLine(t.door, c.minutes), c.want);
  }
}

TEST(SessionEndTest, WrittenOnceWithTheMinutesAcrossMidnight) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.clock.Set(LocalTime{2026, 12, 31, 23, 50, 0, 4});
  // 23:50 is minute 1430 of the day.
  t.door.session.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
  // 00:05 is minute 5, and 5 - 1430 = -1425, which 1440 more brings to 15.
  t.clock.Set(LocalTime{2027, 1, 1, 0, 5, 0, 5});
  NoteSessionEnd(t.door, SessionEnd::kInactivity);
  LogSessionEnd(t.door);
  LogSessionEnd(t.door);
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(log.find("15 minutes: inactivity\n"), std::string::npos) << log;
  // Equal positions mean a single occurrence; two misses would be equal as well, so the check
  // above is what proves the line is there.
  EXPECT_EQ(log.find("Session end"), log.rfind("Session end")) << log;
}

}  // namespace
}  // namespace gabline
