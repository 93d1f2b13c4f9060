// Line ends kept through a read and a write, and the number rule.
#include "dropfiles/drop_text.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

// The written lines are upper-cased to show that the text comes from the caller and only the ends
// from the file read. The cases cover mixed ends, more lines than were read, fewer, and an empty
// file.
TEST(DropTextTest, EachLineKeepsItsEnd) {
  struct Case {
    std::string read;
    std::vector<std::string> lines;  // as written
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a\r\nb\nc\rd", {"A", "B", "C", "D"}, "A\r\nB\nC\rD"},
      {"a\nb\n", {"A", "B", "C"}, "A\nB\nC\n"},
      {"a\nb", {"A", "B", "C"}, "A\nB\nC"},  // no end after the last line
      {"a\r\nb\r\nc\r\n", {"A"}, "A\r\n"},
      {"", {"A", "B"}, "A\r\nB\r\n"},
  };
  for (const Case& c : cases) {
    TextLines t;
    int line = 0;
    ASSERT_EQ(SplitDropText(c.read, t, line), TextProblem::kNone);
    EXPECT_EQ(JoinDropLines(c.lines, t), c.written) << c.read;
  }
}

TEST(DropTextTest, NumberRule) {
  // 2.5 and 3.5 show halves going to the even neighbour. The 23-digit number would overflow 64
  // bits while being parsed, so it checks that the value saturates before it is clamped.
  const std::vector<std::tuple<std::string, int64_t, bool>> cases = {
      {"  57", 57, false},
      {"-3x", -3, false},
      {"+8", 8, false},
      {"abc", 0, false},
      {"", 0, false},
      {"2.5", 2, false},
      {"3.5", 4, false},
      {"3.49", 3, false},
      {"65535", 32767, true},
      {"-40000", -32768, true},
      {"99999999999999999999999", 32767, true}};
  for (const auto& [text, value, clamped] : cases) {
    bool c = false;
    EXPECT_EQ(IntOf(text, &c), value) << text;
    EXPECT_EQ(c, clamped) << text;
  }
  bool c = false;
  EXPECT_EQ(LongOf("4294967295", &c), 2147483647);
  EXPECT_TRUE(c);
}

}  // namespace
}  // namespace gabline
