/*
 * Checks sample glyphs, text conversion around an escape sequence, and the way back from Unicode.
 */
#include "terminal/cp437.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(Cp437, Glyphs) {
  struct {
    uint8_t ch;
    const char* utf8;
  } cases[] = {{'A', "A"},      {1, "\u263A"},   {13, "\u266A"},  {27, "\u2190"},  {127, "\u2302"},
               {128, "\u00C7"}, {176, "\u2591"}, {196, "\u2500"}, {201, "\u2554"}, {219, "\u2588"},
               {224, "\u03B1"}, {254, "\u25A0"}, {0, " "},        {255, " "}};
  for (const auto& c : cases) EXPECT_EQ(Cp437GlyphToUtf8(c.ch), c.utf8) << int(c.ch);
}

TEST(Cp437, TextKeepsControls) {
  EXPECT_EQ(Cp437TextToUtf8("\x1b[1;31m\xc9\xcd\r\n"), "\x1b[1;31m\u2554\u2550\r\n");
}

TEST(Cp437, EveryGlyphMapsBack) {
  // Codes 0 and 255 are left out because both show as a blank, which maps back to 32.
  for (int i = 1; i < 255; ++i) {
    auto back = UnicodeToCp437(Cp437GlyphToUnicode(uint8_t(i)));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(*back, i);
  }
  // The euro sign has no code in this page.
  EXPECT_FALSE(UnicodeToCp437(0x20AC).has_value());
}

}  // namespace
}  // namespace gabline
