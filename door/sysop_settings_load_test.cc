#include "door/sysop_settings_load.h"

#include <gtest/gtest.h>

#include "door/door_start.h"
#include "door/time_limits.h"
#include "session/sysop_log.h"
#include "session/sysop_log_limit.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::DoorEnds;
using testing::TestDoor;

const char kDorinfo[] =
    "TEST BBS\r\nJOE\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nBOB\r\nSMITH\r\n"
    "SPRINGFIELD\r\n1\r\n100\r\n60\r\n-1\r\n";

// A start-up from a DORINFO1.DEF on node 1 (standard I/O) in a door
// directory holding `ini` as its settings file.
void StartWith(TestDoor& t, const std::string& ini) {
  if (!ini.empty()) t.dir.Write("GABLINE.INI", ini);
  t.dir.Write("DORINFO1.DEF", kDorinfo);
  t.dir.Write("gab.cfg", t.dir.path() + "/DORINFO1.DEF\r\nTest BBS\r\nJoe\r\nSysop\r\n");
  t.door.settings.InactivityLimit = 15000;  // what the chat sets before start-up
  DoorStartWithEnv(t.door, {t.dir.path() + "/gab.cfg /FD"},
                   [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
}

// Checks the time limits with the last key `idle` seconds ago; true when the door ended.
bool EndsAfterIdle(TestDoor& t, int idle) {
  t.door.session.TimeLeftNow = 60;
  int32_t last = t.clock.Now().SecondsSinceMidnight() - idle;
  return DoorEnds([&] { CheckTimeLimits(t.door, last); });
}

TEST(SysopSettingsLoadTest, TheFilesInactivityLimitEndsAnIdleCallerAtThatTime) {
  TestDoor t;
  StartWith(t, "[gabline]\r\nInactivitySeconds=120\r\n");
  EXPECT_EQ(t.door.settings.InactivityLimit, 120);
  EXPECT_FALSE(EndsAfterIdle(t, 120));
  EXPECT_TRUE(EndsAfterIdle(t, 121));
  EXPECT_NE(t.channel.sent.find("Keyboard timeout after 2.0 minutes . . ."), std::string::npos);
}

TEST(SysopSettingsLoadTest, ABadValueIsLoggedUnderTheNodeAndTheDefaultHolds) {
  TestDoor t;
  StartWith(t, "[gabline]\r\nInactivitySeconds=soon\r\n");
  EXPECT_EQ(t.door.settings.InactivityLimit, 15000);
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(log.find("Node 1: GABLINE.INI line 2: InactivitySeconds=soon is not a whole number"),
            std::string::npos)
      << log;
  EXPECT_FALSE(EndsAfterIdle(t, 15000));
}

TEST(SysopSettingsLoadTest, WithoutTheFileNothingChanges) {
  TestDoor t;
  StartWith(t, "");
  EXPECT_EQ(t.door.settings.InactivityLimit, 15000);
  EXPECT_FALSE(t.dir.Exists(kSysopLogName));
  EXPECT_EQ(t.door.sysop.Alias, AliasRule::kFree);
}

// The sysop log past its size: the line that passes it is the last of
// GABLINE.LOG, which becomes GABLINE.OLD; a second rotation replaces that
// copy, so there is always one older copy and never more.
TEST(SysopLogLimitTest, TheLogRotatesAtItsSizeAndKeepsOneOlderCopy) {
  TestDoor t;
  t.door.sysop.LogMaxKB = 1;
  const std::string filler(100, 'x');
  std::vector<int> rotated_after;  // the line after which GABLINE.OLD changed
  std::string old;
  for (int i = 0; i < 30; ++i) {
    SysopLog(t.door, "line " + std::to_string(i) + " " + filler);
    const std::string now = t.dir.Read(kSysopLogOldName);
    if (now != old) rotated_after.push_back(i);
    old = now;
    // Never more than the limit and the line that passed it.
    EXPECT_LE(t.dir.Read(kSysopLogName).size(), 1024u + 140u) << i;
  }
  ASSERT_GE(rotated_after.size(), 2u);
  EXPECT_GE(rotated_after[0], 7);  // 7 lines of 135 bytes stay under 1 KB
  // The last copy replaced the one before: it holds the lines after the
  // previous rotation up to the one that passed the size, no more.
  const int before = rotated_after[rotated_after.size() - 2];
  const int last = rotated_after.back();
  auto has = [](const std::string& text, int i) {
    return text.find("line " + std::to_string(i) + " ") != std::string::npos;
  };
  old = t.dir.Read(kSysopLogOldName);
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_FALSE(has(old, before));
  for (int i = before + 1; i <= last; ++i) EXPECT_TRUE(has(old, i)) << i;
  EXPECT_FALSE(has(log, last));
  for (int i = last + 1; i < 30; ++i) EXPECT_TRUE(has(log, i)) << i;
  EXPECT_NE(log.find("line 29 "), std::string::npos);
  EXPECT_TRUE(t.dir.Exists(kLogRotationLockName));
}

TEST(SysopLogLimitTest, ARotationThatFailsIsReportedOnceAndTheLogGoesOn) {
  TestDoor t;
  t.door.sysop.LogMaxKB = 1;
  t.dir.Write(std::string(kSysopLogOldName) + "/keep", "");  // a directory: the rename fails
  for (int i = 0; i < 20; ++i) SysopLog(t.door, std::string(100, 'y'));
  const std::string log = t.dir.Read(kSysopLogName);
  const std::string report = "The sysop log cannot be rotated: renaming the log to";
  const size_t first = log.find(report);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(report, first + 1), std::string::npos);
  EXPECT_GT(log.size(), 2000u);
  EXPECT_NE(log.find("Node 0: The sysop log cannot be rotated"), std::string::npos);
}

}  // namespace
}  // namespace gabline
