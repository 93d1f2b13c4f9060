/*
 * Checks ParseIni and IniFile::Get together: lookups in any case, numbered complaints for
 * unreadable lines, and a NUL byte inside the text.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(IniFileTest, KeysAndSectionsIgnoreCase) {
  IniFile ini = ParseIni(
      "; comment\r\n[Gabline]\r\nInactivitySeconds = 600\r\n"
      "aliasrule=bbs-only\n\n[BRIDGE]\nServer=irc.example.org\n");
  EXPECT_TRUE(ini.errors.empty());
  // An optional equals a plain string only when it holds a value, so this also proves the key was
  // found.
  EXPECT_EQ(ini.Get("gabline", "INACTIVITYSECONDS"), "600");
  EXPECT_EQ(ini.Get("GABLINE", "AliasRule"), "bbs-only");
  EXPECT_EQ(ini.Get("bridge", "server"), "irc.example.org");
  EXPECT_EQ(ini.Get("bridge", "port"), std::nullopt);
  EXPECT_EQ(ini.Get("nothing", "server"), std::nullopt);
}

TEST(IniFileTest, EveryUnreadableLineIsNamedAndTheRestStillCounts) {
  IniFile ini = ParseIni("[gabline]\nthis is not a setting\nLogMaxKB=64\n[broken\nRecentLines=5\n");
  ASSERT_EQ(ini.errors.size(), 2u);
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(ini.errors[0].rfind("line 2:", 0), 0u);
  EXPECT_EQ(ini.errors[1].rfind("line 4:", 0), 0u);
  EXPECT_EQ(ini.Get("gabline", "logmaxkb"), "64");
}

TEST(IniFileTest, ANulByteEndsTheFileWithAComplaint) {
  // The explicit length carries the text past the NUL; a bare literal would end there.
  IniFile ini = ParseIni(std::string("[gabline]\nLogMaxKB=64\n\0RecentLines=5\n", 34));
  EXPECT_EQ(ini.Get("gabline", "logmaxkb"), "64");
  EXPECT_EQ(ini.Get("gabline", "recentlines"), std::nullopt);
  ASSERT_EQ(ini.errors.size(), 1u);
}

}  // namespace
}  // namespace gabline
