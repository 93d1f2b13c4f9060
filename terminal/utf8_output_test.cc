#include "terminal/utf8_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gabline {
namespace {

TEST(CallerOutputBytesTest, TranslatesGlyphsAndKeepsControls) {
  EXPECT_EQ(CallerOutputBytes("\xb3\xc4\xdb", true), "\u2502\u2500\u2588");
  EXPECT_EQ(CallerOutputBytes("\x1b[1;31mHi\r\n\b \b\a", true), "\x1b[1;31mHi\r\n\b \b\a");
  EXPECT_EQ(CallerOutputBytes("\x82t\xe9", true), "\u00e9t\u0398");
  EXPECT_EQ(CallerOutputBytes("\xb3\xff", false), "\xb3\xff");  // CP437 as it is
}

struct DropCase {
  std::vector<std::string> reads;
  std::string out;
};

TEST(Utf8InputFilterTest, MultiByteCharactersDroppedWhole) {
  const std::vector<DropCase> cases = {
      {{"a\xc3\xa9" "b"}, "ab"},               // é
      {{"\xe2\x94\x82"}, ""},                   // a box line
      {{"\xf0\x9f\x98\x80x"}, "x"},             // an emoji
      {{"\xe2", "\x94", "\x82z"}, "z"},         // split across three reads
      {{"\x82\x81"}, "\x82\x81"},               // CP437 letters (stray continuations)
      {{"\xc3x"}, "\xc3x"},                     // a CP437 box glyph before a letter
      {{"\xc3\xc3\xa9"}, "\xc3"},               // a glyph, then an é
      {{"\xff\xfe\xc0\xc1"}, "\xff\xfe\xc0\xc1"},  // never UTF-8 leads
      {{"\xe2\x94\r"}, "\xe2\x94\r"},           // cut short by Enter: CP437 after all
  };
  for (const DropCase& c : cases) {
    Utf8InputFilter f;
    std::string out;
    for (const std::string& r : c.reads) f.Feed(r, out);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.reads);
  }
}

TEST(Utf8InputFilterTest, FlushGivesUpOnAnUnfinishedSequence) {
  Utf8InputFilter f;
  std::string out;
  f.Feed("\xe2\x94", out);
  EXPECT_TRUE(f.Pending());
  EXPECT_EQ(out, "");
  f.Flush(out);
  EXPECT_EQ(out, "\xe2\x94");
  EXPECT_FALSE(f.Pending());
}

}  // namespace
}  // namespace gabline
