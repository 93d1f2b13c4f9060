/*
 * Tests the settings reader at two levels. Some cases give text straight to ParseSysopSettings;
 * the others write real files into a TempDir and go through ReadSysopSettings, which adds the
 * search in any case, the name lists and read failures. Besides the resulting values, they check
 * how many complaints arise, so that one mistake is reported once and the other settings still
 * count.
 */
#include "settings/sysop_settings_file.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TempDir;

// True when at least one complaint contains `needle`, wherever it stands in the list, so tests
// need not depend on the order of complaints.
bool Names(const std::vector<std::string>& complaints, const std::string& needle) {
  for (const std::string& c : complaints)
    if (c.find(needle) != std::string::npos) return true;
  return false;
}

TEST(SysopSettingsFileTest, NoFileKeepsTheDoorsOwnBehaviour) {
  TempDir dir;
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  EXPECT_TRUE(r.path.empty());
  EXPECT_TRUE(r.complaints.empty());
  EXPECT_FALSE(r.settings.InactivitySeconds.has_value());
  EXPECT_EQ(r.settings.Alias, AliasRule::kFree);
  EXPECT_EQ(r.settings.LogMaxKB, 0);
  EXPECT_EQ(r.settings.RecentLines, 0);
  EXPECT_EQ(r.settings.RecentMinutes, 60);
}

TEST(SysopSettingsFileTest, EveryKeyInAnyCaseFromAFileInAnyCase) {
  TempDir dir;
  dir.Write("Gabline.Ini",
            "; the sysop's settings\r\n[GabLine]\r\ninactivityseconds = 600\r\n"
            "ALIASRULE=BBS-Only\r\nBannedNames=banned.txt\r\nMaskedWords=Words.Txt\r\n"
            "LogMaxKB=64\r\nRecentLines=15\r\nRecentMinutes=90\r\n");
  // The name's case differs from the "banned.txt" in the settings, so the list lookup must ignore
  // case too. Trimming removes the outer blanks but keeps the one inside "Troll Face".
  dir.Write("BANNED.TXT", "  Troll Face \r\n\r\n; a comment\r\n#another\r\nSpammer\r\n");
  dir.Write("words.txt", "darn\nheck\n");
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  // front() runs only when the expectation fails, that is when the list has an entry; on success
  // the streamed part is not evaluated.
  EXPECT_TRUE(r.complaints.empty()) << r.complaints.front();
  const SysopSettings& s = r.settings;
  EXPECT_EQ(s.InactivitySeconds, 600);
  EXPECT_EQ(s.Alias, AliasRule::kBbsOnly);
  EXPECT_EQ(s.BannedNames, (std::vector<std::string>{"Troll Face", "Spammer"}));
  EXPECT_EQ(s.MaskedWords, (std::vector<std::string>{"darn", "heck"}));
  EXPECT_EQ(s.LogMaxKB, 64);
  EXPECT_EQ(s.RecentLines, 15);
  EXPECT_EQ(s.RecentMinutes, 90);
}

TEST(SysopSettingsFileTest, EachBadValueIsNamedAndItsDefaultHolds) {
  struct Case {
    const char* line;
    const char* named;
  };
  // The numbers sit just outside their limits: 59 and 32768 around 60 to 32767, 101 above 100, and
  // 0 below 1. "10 minutes" and "-100" fail the digits-only check instead. "Colour" is expected in
  // lower case because ParseIni lowers keys.
  const Case cases[] = {
      {"InactivitySeconds=59", "InactivitySeconds=59"},
      {"InactivitySeconds=32768", "InactivitySeconds=32768"},
      {"InactivitySeconds=10 minutes", "InactivitySeconds=10 minutes"},
      {"InactivitySeconds=-100", "InactivitySeconds=-100"},
      {"AliasRule=strict", "AliasRule=strict"},
      {"LogMaxKB=lots", "LogMaxKB=lots"},
      {"RecentLines=101", "RecentLines=101"},
      {"RecentMinutes=0", "RecentMinutes=0"},
      {"BannedNames=../etc/passwd", "BannedNames=../etc/passwd"},
      {"MaskedWords=/etc/words", "MaskedWords=/etc/words"},
      {"Colour=blue", "unknown key colour"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> complaints;
    SysopSettings s = ParseSysopSettings(ParseIni(std::string("[gabline]\n") + c.line), complaints);
    // ASSERT rather than EXPECT, since the lines below index complaints[0].
    ASSERT_EQ(complaints.size(), 1u) << c.line;
    EXPECT_NE(complaints[0].find(c.named), std::string::npos) << complaints[0];
    EXPECT_EQ(complaints[0].rfind("GABLINE.INI", 0), 0u) << complaints[0];
    // A fresh object supplies the expected values, so changing a default in the struct does not
    // break this test.
    SysopSettings defaults;
    EXPECT_EQ(s.InactivitySeconds, defaults.InactivitySeconds) << c.line;
    EXPECT_EQ(s.Alias, defaults.Alias) << c.line;
    EXPECT_EQ(s.LogMaxKB, defaults.LogMaxKB) << c.line;
    EXPECT_EQ(s.RecentLines, defaults.RecentLines) << c.line;
    EXPECT_EQ(s.RecentMinutes, defaults.RecentMinutes) << c.line;
    EXPECT_EQ(s.BannedNamesFile, "") << c.line;
    EXPECT_EQ(s.MaskedWordsFile, "") << c.line;
  }
}

TEST(SysopSettingsFileTest, KeysOutsideTheSectionAndUnreadableLinesAreNamed) {
  std::vector<std::string> complaints;
  SysopSettings s = ParseSysopSettings(
      ParseIni("LogMaxKB=5\n[bridge]\nServer=x\n[gabline]\nnot a line\nLogMaxKB=7\n"), complaints);
  // The 5 before any header lands under the empty section name and cannot override or be mixed
  // with the 7 in [gabline].
  EXPECT_EQ(s.LogMaxKB, 7);
  EXPECT_TRUE(Names(complaints, "key logmaxkb stands before [gabline]"));
  EXPECT_TRUE(Names(complaints, "section [bridge]"));
  EXPECT_TRUE(Names(complaints, "GABLINE.INI line 5:"));
  // The three are the unreadable line, the early key and the foreign section; Server=x gets none
  // of its own.
  EXPECT_EQ(complaints.size(), 3u);
}

TEST(SysopSettingsFileTest, AMissingListFileIsNamedAndNobodyIsBanned) {
  TempDir dir;
  dir.Write("GABLINE.INI", "[gabline]\nBannedNames=gone.txt\nInactivitySeconds=120\n");
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  EXPECT_TRUE(r.settings.BannedNames.empty());
  // A failed list leaves the other keys of the same file in force.
  EXPECT_EQ(r.settings.InactivitySeconds, 120);
  ASSERT_EQ(r.complaints.size(), 1u);
  EXPECT_NE(r.complaints[0].find("gone.txt cannot be read"), std::string::npos) << r.complaints[0];
}

TEST(SysopSettingsFileTest, AnUnreadableSettingsFileIsNamed) {
  TempDir dir;
  // Stat finds the name, so this reaches the read failure rather than the no-file path.
  dir.Write("GABLINE.INI/x", "");  // a directory where the file should be
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  ASSERT_EQ(r.complaints.size(), 1u);
  EXPECT_NE(r.complaints[0].find("cannot be read"), std::string::npos) << r.complaints[0];
  EXPECT_EQ(r.settings.Alias, AliasRule::kFree);
}

}  // namespace
}  // namespace gabline
