/*
 * Runs BanNames on the files of a TestDoor and reads back the list, the settings and what
 * BanWritten reports. The cases are a door with no list, one whose settings and list already hold
 * lines, and a list that cannot be used.
 */
#include "monitor/room_actions.h"

#include <gtest/gtest.h>

#include "settings/sysop_settings_file.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

class BanTest : public ::testing::Test {
 protected:
  testing::TestDoor t;
  BanWritten written;
};

TEST_F(BanTest, WithoutAListTheViewMakesOneAndNamesItInTheSettings) {
  ASSERT_TRUE(BanNames(t.door, {"Bob Smith", "Bobby"}, written).ok());
  EXPECT_EQ(written.added, (std::vector<std::string>{"Bob Smith", "Bobby"}));
  EXPECT_TRUE(written.settings_changed);
  const std::string list = t.dir.Read(kViewBannedNamesFile);
  // The new list has LF ends, while the new settings file has CRLF.
  EXPECT_NE(list.find("# banned from the sysop's view on 2026-03-03 14:30\nBob Smith\nBobby\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(t.dir.Read("GABLINE.INI"), "[gabline]\r\nBannedNames=BANNED.TXT\r\n");
  // What the nodes read at their next start turns both names away.
  const SysopSettingsReading read = ReadSysopSettings(*t.door.io.fs, t.dir.path());
  EXPECT_EQ(read.settings.BannedNames, (std::vector<std::string>{"Bob Smith", "Bobby"}));
}

TEST_F(BanTest, TheSettingsKeepEveryOtherLineAndANamedListGrows) {
  const std::string ini = "; the sysop's notes\r\n[gabline]\r\nRecentLines = 15\r\n";
  t.dir.Write("GABLINE.INI", ini);
  ASSERT_TRUE(BanNames(t.door, {"Bob"}, written).ok());
  EXPECT_EQ(t.dir.Read("GABLINE.INI"),
            "; the sysop's notes\r\n[gabline]\r\nBannedNames=BANNED.TXT\r\nRecentLines = 15\r\n");

  t.dir.Write("GABLINE.INI", "[gabline]\r\nBannedNames = mylist.txt\r\n");
  t.dir.Write("mylist.txt", "Ann\r\n# old\r\nbob");
  // A fresh result, since BanNames adds to the vectors it is given and clears neither them nor
  // settings_changed.
  BanWritten second;
  // One name for each way through: "BOB" matches "bob", "Carl" is new, "#1 fan" would read as a
  // comment, and the last loses its escape character and is added as "[2JDan".
  ASSERT_TRUE(BanNames(t.door, {"BOB", "Carl", "#1 fan", "\x1b[2JDan"}, second).ok());
  EXPECT_FALSE(second.settings_changed);
  EXPECT_EQ(second.added, (std::vector<std::string>{"Carl", "[2JDan"}));
  EXPECT_EQ(second.skipped, (std::vector<std::string>{"BOB", "#1 fan"}));
  const std::string list = t.dir.Read("mylist.txt");
  // 5 characters for Ann, 7 for the comment, 5 for bob with the line end it lacked, 2 for the
  // start of the stamp: 19.
  EXPECT_EQ(list.substr(0, 19), "Ann\r\n# old\r\nbob\r\n# ");
  EXPECT_NE(list.find("\r\nCarl\r\n[2JDan\r\n"), std::string::npos) << list;
  EXPECT_EQ(t.dir.Read("GABLINE.INI"), "[gabline]\r\nBannedNames = mylist.txt\r\n");
}

TEST_F(BanTest, AListThatCannotBeWrittenIsSaid) {
  t.dir.Write("GABLINE.INI", "[gabline]\r\nBannedNames = sub\r\n");
  t.dir.Write("sub/x", "");  // a directory by the list's name
  const Status failed = BanNames(t.door, {"Bob"}, written);
  EXPECT_FALSE(failed.ok());
  EXPECT_NE(failed.text().find("sub"), std::string::npos) << failed.text();
}

}  // namespace
}  // namespace gabline
