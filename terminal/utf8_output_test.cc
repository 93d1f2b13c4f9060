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

struct InputCase {
  std::vector<std::string> reads;
  std::string out;
};

TEST(Utf8InputFilterTest, CharactersBecomeCp437OrAreDroppedWhole) {
  const std::vector<InputCase> cases = {
      {{"a\xc3\xa9"
        "b"},
       "a\x82"
       "b"},                                               // é is 130
      {{"\xc3\xb1\xc2\xa3\xc3\x9c"}, "\xa4\x9c\x9a"},      // ñ 164, £ 156, Ü 154
      {{"\xe2\x94\x82"}, "\xb3"},                          // a box line
      {{"\xf0\x9f\x98\x80x"}, "x"},                        // an emoji: no CP437 glyph
      {{"\xe2\x98\xba!"}, "!"},                            // the smiling face would be code 1
      {{"\xe2\x8c\x82"}, ""},                              // the house would be 127
      {{"\xe2", "\x94", "\x82z"}, "\xb3z"},                // split across three reads
      {{"\x82\x81"}, ""},                                  // stray continuation bytes
      {{"\xc3x"}, "x"},                                    // a lead byte cut short
      {{"\xc3\xc3\xa9"}, "\x82"},                          // a cut-short lead, then é
      {{"\xff\xfe\xc0\xaf\xc1\x81"}, ""},                  // never UTF-8
      {{"\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80"}, ""},  // over-long, surrogate, too big
      {{"\xe2\x94\r"}, "\r"},                              // cut short by Enter
  };
  for (const InputCase& c : cases) {
    Utf8InputFilter f;
    std::string out;
    for (const std::string& r : c.reads) f.Feed(r, out);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.reads);
  }
}

TEST(Utf8InputFilterTest, FlushDropsAnUnfinishedCharacter) {
  Utf8InputFilter f;
  std::string out;
  f.Feed("\xe2\x94", out);
  EXPECT_TRUE(f.Pending());
  EXPECT_EQ(out, "");
  f.Flush(out);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(f.Pending());
  f.Feed("\x82", out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace gabline
