/*
 * Runs the settings reader both ways: through ReadSysopSettings on real files in temporary
 * directories, and through ParseSysopSettings on text alone where no file matters. The tests cover
 * defaults, case, value ranges, the wording and order of complaints, long lines, files that cannot
 * be read, and links made by another account. Several check two things together: that a fault is
 * named, and that the setting it touched keeps its default.
 */
#include "settings/sysop_settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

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
  // The name on disk, the section, two of the keys and the choice differ in case from the
  // spellings in the code, and the list files differ from the names given for them: banned.txt
  // must find BANNED.TXT.
  dir.Write("Gabline.Ini",
            "; the sysop's settings\r\n[GabLine]\r\ninactivityseconds = 600\r\n"
            "ALIASRULE=BBS-Only\r\nBannedNames=banned.txt\r\nMaskedWords=Words.Txt\r\n"
            "LogMaxKB=64\r\nRecentLines=15\r\nRecentMinutes=90\r\n");
  dir.Write("BANNED.TXT", "  Troll Face \r\n\r\n; a comment\r\n#another\r\nSpammer\r\n");
  dir.Write("words.txt", "darn\nheck\n");
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  // front() is evaluated only when the expectation fails, so it is not called on an empty vector.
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
  // 59 and 32768 lie one outside the range of 60 to 32767, 101 is one above the 100 of
  // RecentLines, and 0 one below the 1 of RecentMinutes. "-100" and "+5" fail earlier, on the
  // digits-only rule. The parser trims the value before it is judged, so "RecentLines= 5 lines" is
  // quoted without the blank.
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
      {"RecentLines=+5", "RecentLines=+5"},
      {"RecentLines= 5 lines", "RecentLines=5 lines"},
      {"Colour=blue", "unknown key Colour in [gabline]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> complaints;
    SysopSettings s = ParseSysopSettings(ParseIni(std::string("[gabline]\n") + c.line), complaints);
    // An ASSERT, because the next lines index complaints[0]. One fault must give exactly one
    // complaint.
    ASSERT_EQ(complaints.size(), 1u) << c.line;
    EXPECT_NE(complaints[0].find(c.named), std::string::npos) << complaints[0];
    EXPECT_EQ(complaints[0].rfind("GABLINE.INI", 0), 0u) << complaints[0];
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
  EXPECT_EQ(s.LogMaxKB, 7);
  EXPECT_TRUE(Names(complaints, "GABLINE.INI line 1: LogMaxKB stands before [gabline]; ignored"));
  EXPECT_TRUE(Names(complaints, "GABLINE.INI line 2: section [bridge] is not [gabline]"));
  EXPECT_TRUE(Names(complaints, "GABLINE.INI line 5 is not a [section], key=value or comment"));
  EXPECT_EQ(complaints.size(), 3u);
}

// The words of every kind of complaint, in the file's order: the file, the
// line, the key and the value, then what the door does instead.
TEST(SysopSettingsFileTest, ComplaintsNameTheLineTheKeyAndTheValue) {
  std::vector<std::string> complaints;
  SysopSettings s = ParseSysopSettings(ParseIni("[gabline]\r\n"
                                                "RecentLines=5\r\n"
                                                "AliasRule=strict\r\n"
                                                "Colour=blue\r\n"
                                                "RecentLines=7\r\n"
                                                "RecentMinutes=-5\r\n" +
                                                std::string(kMaxIniLine + 1, ';') + "\r\n"),
                                       complaints);
  // ReadSettings finds these in the order 7, 4, 5, 3, 6: line faults first, then unknown and
  // repeated keys, then bad values. The expected order therefore checks the sort as well as the
  // words. The last line is kMaxIniLine + 1 semicolons, one more than the limit, so even a comment
  // is named when it is too long.
  EXPECT_EQ(complaints,
            (std::vector<std::string>{
                "GABLINE.INI line 3: AliasRule=strict is not free, bbs-when-empty or bbs-only; "
                "it keeps its default (free)",
                "GABLINE.INI line 4: unknown key Colour in [gabline]; ignored",
                "GABLINE.INI line 5: RecentLines is set again (also on line 2); line 5 counts",
                "GABLINE.INI line 6: RecentMinutes=-5 is not a whole number from 1 to 10080; it "
                "keeps its default (60)",
                "GABLINE.INI line 7 is longer than 1024 characters; ignored",
            }));
  EXPECT_EQ(s.RecentLines, 7);
  EXPECT_EQ(s.RecentMinutes, 60);
}

// A comment too long for the reader sets nothing by its tail, whether it
// is long or too long; a byte-order mark and CR-only line ends are no
// complaint.
TEST(SysopSettingsFileTest, ALongCommentLineSetsNothing) {
  const std::string tail = "RecentLines=5";
  // The comment lines are 2 + 197 + 13 = 212 and 2 + 1024 + 13 = 1039 characters long, the first
  // within the limit of 1024, the second beyond it.
  for (size_t length : {size_t(197), kMaxIniLine}) {
    SCOPED_TRACE(length);
    TempDir dir;
    dir.Write("GABLINE.INI",
              "\xEF\xBB\xBF[gabline]\r; " + std::string(length, 'x') + tail + "\rLogMaxKB=9\r");
    SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
    // Were the tail read as a line of its own, RecentLines would be 5. LogMaxKB on the next line
    // shows that reading goes on after the refused line.
    EXPECT_EQ(r.settings.RecentLines, 0);
    EXPECT_EQ(r.settings.LogMaxKB, 9);
    if (length < kMaxIniLine) {
      EXPECT_TRUE(r.complaints.empty()) << r.complaints.front();
    } else {
      EXPECT_EQ(
          r.complaints,
          (std::vector<std::string>{"GABLINE.INI line 2 is longer than 1024 characters; ignored"}));
    }
  }
}

TEST(SysopSettingsFileTest, AFileWithoutKeysBehavesAsNoFile) {
  std::vector<std::string> complaints;
  // A key with nothing after "=" counts as left out, so it is neither a bad number nor a
  // complaint.
  SysopSettings s =
      ParseSysopSettings(ParseIni("; nothing set\n[gabline]\nLogMaxKB=\n"), complaints);
  SysopSettings none;
  EXPECT_TRUE(complaints.empty());
  EXPECT_EQ(s.InactivitySeconds, none.InactivitySeconds);
  EXPECT_EQ(s.Alias, none.Alias);
  EXPECT_EQ(s.LogMaxKB, none.LogMaxKB);
  EXPECT_EQ(s.RecentLines, none.RecentLines);
  EXPECT_EQ(s.RecentMinutes, none.RecentMinutes);
}

TEST(SysopSettingsFileTest, AMissingListFileIsNamedAndNobodyIsBanned) {
  TempDir dir;
  dir.Write("GABLINE.INI", "[gabline]\nBannedNames=gone.txt\nInactivitySeconds=120\n");
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  EXPECT_TRUE(r.settings.BannedNames.empty());
  EXPECT_EQ(r.settings.InactivitySeconds, 120);
  ASSERT_EQ(r.complaints.size(), 1u);
  EXPECT_NE(r.complaints[0].find("gone.txt cannot be read"), std::string::npos) << r.complaints[0];
}

TEST(SysopSettingsFileTest, AnUnreadableSettingsFileIsNamed) {
  TempDir dir;
  dir.Write("GABLINE.INI/x", "");  // a directory where the file should be
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  // The directory is found under the right name, so this is not the silent case of no file; the
  // read fails and gives the one complaint.
  ASSERT_EQ(r.complaints.size(), 1u);
  EXPECT_NE(r.complaints[0].find("cannot be read"), std::string::npos) << r.complaints[0];
  EXPECT_EQ(r.settings.Alias, AliasRule::kFree);
}

// Another account of a shared door directory links the settings file or a
// name list to a private file of the door's account: the link is not read,
// so its lines reach neither the log (as complaints) nor the ban and the
// mask (which would answer for its words); the sysop learns why. A link of
// the door's own account is the sysop's and is read.
TEST(SysopSettingsFileTest, LinksAnotherAccountMadeAreNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  constexpr uid_t kStranger = 54321;
  TempDir dir;
  TempDir elsewhere;
  // The text serves both uses: as settings it is a key before any section, and as a name list two
  // plain entries.
  elsewhere.Write("private.txt", "Secret=hunter2\nhunter2\n");
  const std::string secret = elsewhere.path() + "/private.txt";
  auto link = [&](const std::string& name, uid_t owner) {
    const std::string path = dir.path() + "/" + name;
    ::unlink(path.c_str());
    // symlink fails when the name exists, hence the unlink first. lchown changes the owner of the
    // link itself, where chown would follow it to the private file. An ASSERT in a lambda leaves
    // only the lambda, and the test goes on.
    ASSERT_EQ(::symlink(secret.c_str(), path.c_str()), 0);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  };

  link("GABLINE.INI", kStranger);
  SysopSettingsReading r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  ASSERT_EQ(r.complaints.size(), 1u);
  EXPECT_EQ(r.complaints[0], "GABLINE.INI: " + dir.path() +
                                 "/GABLINE.INI cannot be read (it is a link another account "
                                 "made); the door's own settings are used");
  // Same target, different owner of the link: this shows that the refusal above came from the
  // owner and not from the link as such.
  link("GABLINE.INI", 0);  // root's: read, and its lines are named as before
  r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  EXPECT_TRUE(Names(r.complaints, "Secret stands before [gabline]"));

  ::unlink((dir.path() + "/GABLINE.INI").c_str());
  dir.Write("GABLINE.INI", "[gabline]\nMaskedWords=words.txt\nBannedNames=names.txt\n");
  link("words.txt", kStranger);
  link("names.txt", kStranger);
  r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  EXPECT_TRUE(r.settings.MaskedWords.empty());
  EXPECT_TRUE(r.settings.BannedNames.empty());
  EXPECT_TRUE(Names(r.complaints, "MaskedWords file " + dir.path() +
                                      "/words.txt cannot be read (it is a link another account "
                                      "made); no word is masked"));
  EXPECT_TRUE(Names(r.complaints, "BannedNames file " + dir.path() +
                                      "/names.txt cannot be read (it is a link another account "
                                      "made); nobody is banned"));
  link("words.txt", geteuid());
  r = ReadSysopSettings(DefaultFileSystem(), dir.path());
  // Settings syntax means nothing in a name list: the line with "=" is one entry, taken whole.
  EXPECT_EQ(r.settings.MaskedWords, (std::vector<std::string>{"Secret=hunter2", "hunter2"}));
}

}  // namespace
}  // namespace gabline
