/*
 * Checks how ParseIni turns text into settings and problems, and how Get looks a setting up. Two
 * helpers flatten a parsed IniFile into strings that carry line numbers, so a whole result is
 * compared in one expectation and a miscounted line shows as a mismatch. Single tests cover
 * lookup, bad lines and a NUL byte; a table of named cases covers line ends, comments and the
 * length limit.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

// A setting as "section/key=value@line", for comparing whole files.
std::vector<std::string> Settings(const IniFile& ini) {
  std::vector<std::string> out;
  for (const IniSetting& s : ini.settings)
    out.push_back(s.section + "/" + s.key + "=" + s.value + "@" + std::to_string(s.line));
  return out;
}

std::vector<std::string> Problems(const IniFile& ini) {
  std::vector<std::string> out;
  for (const IniProblem& p : ini.problems) {
    const char* what = p.fault == IniFault::kTooLong   ? "long"
                       : p.fault == IniFault::kNulByte ? "nul"
                                                       : "unreadable";
    out.push_back(std::string(what) + "@" + std::to_string(p.line));
  }
  return out;
}

TEST(IniFileTest, KeysAndSectionsIgnoreCase) {
  IniFile ini = ParseIni(
      "; comment\r\n[Gabline]\r\nInactivitySeconds = 600\r\n"
      "aliasrule=bbs-only\n\n[BRIDGE]\nServer=irc.example.org\n");
  EXPECT_TRUE(ini.problems.empty());
  EXPECT_EQ(ini.Get("gabline", "INACTIVITYSECONDS"), "600");
  EXPECT_EQ(ini.Get("GABLINE", "AliasRule"), "bbs-only");
  EXPECT_EQ(ini.Get("bridge", "server"), "irc.example.org");
  EXPECT_EQ(ini.Get("bridge", "port"), std::nullopt);
  EXPECT_EQ(ini.Get("nothing", "server"), std::nullopt);
}

TEST(IniFileTest, EveryUnreadableLineIsNamedAndTheRestStillCounts) {
  IniFile ini = ParseIni("[gabline]\nthis is not a setting\nLogMaxKB=64\n[broken\nRecentLines=5\n");
  EXPECT_EQ(Problems(ini), (std::vector<std::string>{"unreadable@2", "unreadable@4"}));
  EXPECT_EQ(ini.Get("gabline", "logmaxkb"), "64");
  EXPECT_EQ(ini.Get("gabline", "recentlines"), "5");
}

TEST(IniFileTest, ANulByteEndsTheFileWithAComplaint) {
  // The length is passed because a std::string built from the bare literal would end at the NUL,
  // and the parser would then have nothing to complain about.
  IniFile ini = ParseIni(std::string("[gabline]\nLogMaxKB=64\n\0RecentLines=5\n", 34));
  EXPECT_EQ(ini.Get("gabline", "logmaxkb"), "64");
  EXPECT_EQ(ini.Get("gabline", "recentlines"), std::nullopt);
  EXPECT_EQ(Problems(ini), (std::vector<std::string>{"nul@3"}));
}

// How lines are cut and read: line ends of every kind, a byte-order mark,
// comments, and lines too long, which are refused whole and never become
// a setting by their tail.
TEST(IniFileTest, LinesAreReadWhole) {
  // With "; " and "Node=5" around the filler this is 2 + 197 + 6 = 205 characters, within the
  // limit; the next string has 8 more than kMaxIniLine. Both end in text that would be a setting
  // if a line were read in pieces.
  const std::string long_comment = "; " + std::string(197, 'x') + "Node=5";
  const std::string too_long = "; " + std::string(kMaxIniLine, 'x') + "Node=5";
  // "BbsName=" takes 8 characters, so this line is exactly kMaxIniLine long: the limit itself is
  // still accepted.
  const std::string longest = "BbsName=" + std::string(kMaxIniLine - 8, 'b');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> settings;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"CrLf", "[bridge]\r\nNode=50\r\nNick=b\r\n", {"bridge/Node=50@2", "bridge/Nick=b@3"}, {}},
      {"Lf", "[bridge]\nNode=50\n", {"bridge/Node=50@2"}, {}},
      {"CrOnly", "[bridge]\rNode=50\r\rNick=b", {"bridge/Node=50@2", "bridge/Nick=b@4"}, {}},
      {"Mixed",
       "[bridge]\r\nNode=50\rNick=b\nPort=1\r\n",
       {"bridge/Node=50@2", "bridge/Nick=b@3", "bridge/Port=1@4"},
       {}},
      {"ByteOrderMark", "\xEF\xBB\xBF[bridge]\r\nNode=50\r\n", {"bridge/Node=50@2"}, {}},
      {"ByteOrderMarkBeforeAComment", "\xEF\xBB\xBF; settings\nNode=1\n", {"/Node=1@2"}, {}},
      {"LongCommentSetsNothing",
       "[bridge]\n" + long_comment + "\nNode=50\n",
       {"bridge/Node=50@3"},
       {}},
      {"TooLongIsIgnoredWhole",
       "[bridge]\r\n" + too_long + "\r\nNode=50\r\n",
       {"bridge/Node=50@3"},
       {"long@2"}},
      {"TooLongWithCrOnly",
       "[bridge]\r" + too_long + "\rNode=50",
       {"bridge/Node=50@3"},
       {"long@2"}},
      {"TooLongLastLine", "[bridge]\nNode=50\n" + too_long, {"bridge/Node=50@2"}, {"long@3"}},
      {"LongestLineIsRead",
       "[bridge]\n" + longest + "\n",
       {"bridge/BbsName=" + std::string(kMaxIniLine - 8, 'b') + "@2"},
       {}},
      {"InlineComments",
       "[bridge]\nPort = 6697 ; the TLS port\nPassword=a;b\nNick=;x\n",
       {"bridge/Port=6697@2", "bridge/Password=a;b@3", "bridge/Nick=;x@4"},
       {}},
      {"ColonAndBlanks",
       "  [ bridge ]  \n\tServer : irc.example.net:6697 \n",
       {"bridge/Server=irc.example.net:6697@2"},
       {}},
      {"HashComment", "# a comment\n[bridge]\n", {}, {}},
      {"EmptyKey", "[bridge]\n=5\n", {}, {"unreadable@2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = ParseIni(c.text);
    EXPECT_EQ(Settings(ini), c.settings);
    EXPECT_EQ(Problems(ini), c.problems);
  }
}

}  // namespace
}  // namespace gabline
