// Numbers of any length in a drop file: a text far too long for any field
// saturates at the field's end instead of overflowing on the way.
#include <gtest/gtest.h>

#include <string>

#include "dropfiles/drop_text.h"

namespace gabline {
namespace {

TEST(ReliabilityNumbersTest, HugeNumbersClampWithoutOverflow) {
  struct Case {
    std::string text;
    int64_t want;
  } cases[] = {
      {std::string(19, '9'), INT32_MAX},
      {std::string(20, '9'), INT32_MAX},
      {std::string(400, '9') + ".9", INT32_MAX},
      {"-" + std::string(400, '9'), INT32_MIN},
      {"  " + std::string(30, '1') + "x", INT32_MAX},
  };
  for (const Case& c : cases) {
    bool clamped = false;
    EXPECT_EQ(c.want, NumberOf(c.text, INT32_MIN, INT32_MAX, &clamped)) << c.text;
    EXPECT_TRUE(clamped) << c.text;
  }
}

}  // namespace
}  // namespace gabline
