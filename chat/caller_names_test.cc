/*
 * Checks the BBS name, the ban comparison and the marking with plain values, without files or a
 * running door.
 */
#include "chat/caller_names.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(CallerNamesTest, TheBbsNameIsTheHandleElseTheFirstName) {
  SessionRecord s;
  s.UserAlias = "  Zorro \x1b";
  s.FirstName = "BOB";
  EXPECT_EQ(BbsName(s), "Zorro");
  s.UserAlias = "   ";
  EXPECT_EQ(BbsName(s), "BOB");
  // The cut at 40 leaves 39 letters and a blank, and the blank is trimmed, so 39 remain.
  s.UserAlias = std::string(39, 'a') + " b";  // 41 characters
  EXPECT_EQ(BbsName(s), std::string(39, 'a'));
  s = SessionRecord();
  EXPECT_EQ(BbsName(s), "");
}

TEST(CallerNamesTest, BannedNamesIgnoreCaseAndOuterBlanks) {
  const std::vector<std::string> banned = {" Troll Face ", "spammer"};
  EXPECT_TRUE(IsBanned(banned, "troll face"));
  EXPECT_TRUE(IsBanned(banned, "  SPAMMER"));
  EXPECT_FALSE(IsBanned(banned, "Troll"));
  EXPECT_FALSE(IsBanned(banned, "spammers"));
  // An empty entry in the list must not ban a caller without a name.
  EXPECT_FALSE(IsBanned({""}, ""));
}

// Markup and blanks cannot dodge the ban: a name is banned when it reads
// like a banned one on the screen.
TEST(CallerNamesTest, BannedNamesAreComparedAsTheyLookOnTheScreen) {
  const std::vector<std::string> banned = {"Troll Face"};
  for (const char* dodge : {"|Troll| Face", "Troll  Face", "~T~roll {Face}", "*|TROLL| %^face^",
                            "Troll\x1b Face", " Troll \t Face"}) {
    EXPECT_TRUE(IsBanned(banned, dodge)) << dodge;
  }
  EXPECT_FALSE(IsBanned(banned, "Troll Faces"));
  // Doubled blanks count as one, but a missing blank makes a different name.
  EXPECT_FALSE(IsBanned(banned, "TrollFace"));
  EXPECT_TRUE(IsBanned({"|Troll|  Face"}, "troll face"));  // the list's entries alike
  EXPECT_FALSE(IsBanned({"||"}, "~~"));                    // nothing left: no name
}

TEST(CallerNamesTest, ANameThatLooksLikeTheSysopsOrAPresentCallersIsMarked) {
  // The last case traces the cut: the alias has 39 characters and " (5)" adds 4, which is over 40.
  // It is cut to 36, loses the blank at its end and has 35, so the marked name has 39. The case
  // with an empty alias stays empty even though an empty name is present.
  const struct {
    const char* alias;
    const char* caller;
    std::vector<std::string> present;
    const char* shown;
  } cases[] = {
      {"Sam Sysop", "Bob Smith", {}, "Sam Sysop (5)"},
      {"SAM   sysop ", "Bob Smith", {}, "SAM   sysop (5)"},
      {"~Sam~ Sysop", "Bob Smith", {}, "~Sam~ Sysop (5)"},
      {"Sam Sysop", "SAM SYSOP", {}, "Sam Sysop"},  // the sysop's own account
      {"Sam", "Bob Smith", {}, "Sam"},
      {"bob", "Bob Smith", {"Alice", "Bob"}, "bob (5)"},
      {"Bobby", "Bob Smith", {"Bob"}, "Bobby"},
      {"", "Bob Smith", {""}, ""},
      {"Bob Bob Bob Bob Bob Bob Bob Bob Bob Bob",
       "X",
       {"bob bob bob bob bob bob bob bob bob bob"},
       "Bob Bob Bob Bob Bob Bob Bob Bob Bob (5)"},
  };
  for (const auto& c : cases) {
    NameCheck check;
    check.alias = c.alias;
    check.node = 5;
    check.sysop_name = "Sam Sysop";
    // The caller's account name is what exempts the sysop: the same alias is marked for Bob Smith
    // and left alone for SAM SYSOP.
    check.caller_name = c.caller;
    check.present = c.present;
    const std::string shown = MarkedAlias(check);
    EXPECT_EQ(shown, c.shown) << c.alias;
    EXPECT_LE(shown.size(), kAliasMaxLength) << c.alias;
  }
}

}  // namespace
}  // namespace gabline
