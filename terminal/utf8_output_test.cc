/*
 * Checks caller output byte for byte with translation on and off.
 */
#include "terminal/utf8_output.h"

#include <gtest/gtest.h>

#include <string>

namespace gabline {
namespace {

TEST(CallerOutputBytesTest, TranslatesGlyphsAndKeepsControls) {
  EXPECT_EQ(CallerOutputBytes("\xb3\xc4\xdb", true), "\u2502\u2500\u2588");
  EXPECT_EQ(CallerOutputBytes("\x1b[1;31mHi\r\n\b \b\a", true), "\x1b[1;31mHi\r\n\b \b\a");
  // 0x82 and 0xE9 become two bytes each; the ASCII t between them stays one.
  EXPECT_EQ(CallerOutputBytes("\x82t\xe9", true), "\u00e9t\u0398");
  EXPECT_EQ(CallerOutputBytes("\xb3\xff", false), "\xb3\xff");  // CP437 as it is
}

}  // namespace
}  // namespace gabline
