/*
 * Pins the exact JSON text both writers return, quotes included, for CP437 input and for UTF-8
 * input with broken bytes.
 */
#include "terminal/json_text.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(JsonText, Cp437TextBecomesAnEscapedUtf8String) {
  const struct {
    std::string cp437;
    std::string json;
  } cases[] = {
      {"Bob", "\"Bob\""},
      {"", "\"\""},
      {"caf\x82", "\"caf\xc3\xa9\""},                // é
      {"\xb3\xc4", "\"\xe2\x94\x82\xe2\x94\x80\""},  // box lines
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\x1b[2J\x07\x7f", "\"\\u001b[2J\\u0007\\u007f\""},
      {"x\r\ny\tz", "\"x\\r\\ny\\tz\""},
      {std::string("nul\0here", 8), "\"nul\\u0000here\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.cp437), c.json) << c.cp437;
}

TEST(JsonText, Utf8TextKeepsItsCharactersAndLosesBrokenBytes) {
  EXPECT_EQ(JsonUtf8String("alice"), "\"alice\"");
  EXPECT_EQ(JsonUtf8String("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(JsonUtf8String("\xc2\x9b[31m"), "\"\\u009b[31m\"");  // C1 CSI
  // The literal is split because \xffb would read as one hex escape.
  EXPECT_EQ(JsonUtf8String("a\xff"
                           "b"),
            "\"a\xef\xbf\xbd"
            "b\"");
  // C0 can start no character and AF is a continuation byte, so each gives its own U+FFFD.
  EXPECT_EQ(JsonUtf8String("\xc0\xaf"), "\"\xef\xbf\xbd\xef\xbf\xbd\"");  // overlong '/'
  // E2 needs three bytes but two remain; the scan moves on one byte, and 82 fails too.
  EXPECT_EQ(JsonUtf8String("\xe2\x82"), "\"\xef\xbf\xbd\xef\xbf\xbd\"");  // cut short
  EXPECT_EQ(JsonUtf8String("\xf0\x9f\x98\x80"), "\"\xf0\x9f\x98\x80\"");
}

}  // namespace
}  // namespace gabline
