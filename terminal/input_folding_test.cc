#include "terminal/input_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gabline {
namespace {

using namespace std::string_literals;

struct FoldCase {
  std::vector<std::string> reads;  // the bytes of each read, in order
  std::string keys;
  bool held_after = false;
};

TEST(InputFoldingTest, EnterKeysAndFlowControl) {
  const std::vector<FoldCase> cases = {
      {{"a\r"}, "a\r"},
      {{"a\r\nb"}, "a\rb"},
      {{"a\r\0b"s}, "a\rb"},
      {{"\n"}, "\n"},  // a lone LF stays
      {{"a\nb"}, "a\nb"},
      {{"\0"s}, "\0"s},      // a lone NUL stays too
      {{"\r\r\n"}, "\r\r"},  // two Enters, the second as CR LF
      {{"\r\n\n"}, "\r\n"},  // CR LF then a lone LF
      {{"\r\n\r\0"s}, "\r\r"},
      {{"\r", "\n"}, "\r"},  // split between two reads
      {{"\r", "\0x"s}, "\rx"},
      {{"\r", "", "\n"}, "\r"},
      {{"x\x13y"}, "xy", true},         // XOFF holds output, is no key
      {{"x\x13y\x11z"}, "xyz", false},  // XON releases it
      {{"\x13", "\x11"}, "", false},
      {{"\r\x13\n"}, "\r", true},  // flow control inside a CR LF
  };
  for (const FoldCase& c : cases) {
    InputFolding folding;
    std::string keys;
    for (const std::string& r : c.reads) folding.Feed(r, keys);
    EXPECT_EQ(keys, c.keys) << "case " << testing::PrintToString(c.reads);
    EXPECT_EQ(folding.OutputHeld(), c.held_after) << testing::PrintToString(c.reads);
  }
}

TEST(InputFoldingTest, WithoutXonXoffTheyAreKeys) {
  InputFolding folding(false);
  std::string keys;
  folding.Feed("\x13\x11", keys);
  EXPECT_EQ(keys, "\x13\x11");
  EXPECT_FALSE(folding.OutputHeld());
}

}  // namespace
}  // namespace gabline
