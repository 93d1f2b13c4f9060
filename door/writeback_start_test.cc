// The start after a session was killed during its write-back: the drop
// file it left half rewritten is read with its old content, and the
// temporary files it left beside it are gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/door_start.h"
#include "dropfiles/writeback_recovery.h"
#include "session/sysop_log.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

const char kDorinfo[] =
    "TEST BBS\r\nJOE\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nBOB\r\nSMITH\r\n"
    "SPRINGFIELD\r\n1\r\n100\r\n60\r\n-1\r\n";

TEST(WriteBackStartTest, TheNextStartReadsTheOldDropFileAndRemovesTheKilledSessionsLeftovers) {
  testing::TestDoor t;
  const std::string dir = t.dir.path();
  const std::string old_text = kDorinfo;
  // Killed after the new content went over the old and before the tail was
  // cut: the copy beside it says what was old and what new.
  const std::string new_text = "TEST BBS\r\nJOE\r\nSYSOP\r\nCOM2\r\n";
  t.dir.Write("DORINFO1.DEF", new_text + old_text.substr(new_text.size()));
  t.dir.Write("~BDORINFO1.DEF", std::to_string(old_text.size()) + " " +
                                    std::to_string(new_text.size()) + "\n" + old_text + new_text);
  // As the killed session made it: its own, readable by nobody else.
  std::filesystem::permissions(dir + "/~BDORINFO1.DEF", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
  t.dir.Write("~TQ3X9ZA." + WriteBackTempExt(1), "a killed replace: the caller's data");
  t.dir.Write("~TQ3X9ZB." + WriteBackTempExt(2), "node 2's own, still being written");
  t.dir.Write("gab.cfg", dir + "/DORINFO1.DEF\r\nTest BBS\r\nJoe\r\nSysop\r\n");
  DoorStartWithEnv(t.door, {dir + "/gab.cfg"},
                   [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  EXPECT_EQ(t.door.session.UserCity, "SPRINGFIELD");  // read from the old content
  EXPECT_EQ(t.dir.Read("DORINFO1.DEF"), old_text);
  EXPECT_FALSE(t.dir.Exists("~BDORINFO1.DEF"));
  EXPECT_FALSE(t.dir.Exists("~TQ3X9ZA.D1"));
  EXPECT_TRUE(t.dir.Exists("~TQ3X9ZB.D2"));
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(log.find("was left half written by a session that was killed"), std::string::npos)
      << "[" << log << "]";
}

// Another account of a shared directory plants a copy shaped so that the
// drop file the BBS has just written looks half rewritten, to have its own
// drop file (the sysop's name, security 255) "put back": a copy that is not
// the door's own is removed and logged, and the BBS's file is read.
TEST(WriteBackStartTest, APlantedCopyIsRemovedAndTheBbsFileIsRead) {
  testing::TestDoor t;
  const std::string dir = t.dir.path();
  const std::string forged =
      "TEST BBS\r\nJOE\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nSAM\r\nSYSOP\r\n";
  const std::string fresh = kDorinfo;
  t.dir.Write("DORINFO1.DEF", fresh);
  // "Old": the forged file; "new": the BBS's file and one byte more.
  t.dir.Write("~BDORINFO1.DEF", std::to_string(forged.size()) + " " +
                                    std::to_string(fresh.size() + 1) + "\n" + forged + fresh + "x");
  // Readable by others: no copy the door makes.
  std::filesystem::permissions(dir + "/~BDORINFO1.DEF", std::filesystem::perms(0644));
  t.dir.Write("gab.cfg", dir + "/DORINFO1.DEF\r\nTest BBS\r\nJoe\r\nSysop\r\n");
  DoorStartWithEnv(t.door, {dir + "/gab.cfg"},
                   [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  EXPECT_EQ(t.door.session.FirstName, "BOB");
  EXPECT_EQ(t.dir.Read("DORINFO1.DEF"), kDorinfo);
  EXPECT_FALSE(t.dir.Exists("~BDORINFO1.DEF"));
  EXPECT_NE(t.dir.Read(kSysopLogName)
                .find(dir + "/~BDORINFO1.DEF beside drop file " + dir +
                      "/DORINFO1.DEF is not the door's own copy"),
            std::string::npos);
}

}  // namespace
}  // namespace gabline
