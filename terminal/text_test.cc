/*
 * Checks the ASCII-only case rules, the two trims and the two-digit form on literal inputs, with
 * bytes above 127 mixed in to show that CP437 letters survive.
 */
#include "terminal/text.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(TextTest, UpperAndLowerChangeAsciiLettersOnly) {
  EXPECT_EQ(Upper("node5.lck Mon"), "NODE5.LCK MON");
  EXPECT_EQ(Upper("\x84\x81z{"), "\x84\x81Z{");  // CP437 letters and '{' stay
  EXPECT_EQ(Upper(""), "");
  EXPECT_EQ(Lower("NODE5.LCK Mon"), "node5.lck mon");
  EXPECT_EQ(Lower("\x8e\x9aZ["), "\x8e\x9az[");  // CP437 capitals and '[' stay
}

TEST(TextTest, TrimTakesBlanksAndTrimBlanksTabsToo) {
  struct Case {
    std::string in, trim, trim_blanks;
  };
  const Case cases[] = {
      {"  a b  ", "a b", "a b"},
      {"\t a \t", "\t a \t", "a"},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // The brackets in the failure message make blanks at the ends visible.
    EXPECT_EQ(Trim(c.in), c.trim) << "[" << c.in << "]";
    EXPECT_EQ(TrimBlanks(c.in), c.trim_blanks) << "[" << c.in << "]";
  }
}

TEST(TextTest, TwoDigitsKeepsTheLastTwo) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(59), "59");
  // Digits above the tens drop out, so a four-digit year gives its short form.
  EXPECT_EQ(TwoDigits(2026), "26");
}

}  // namespace
}  // namespace gabline
