/*
 * Runs tables of byte strings through CallerInputEncoding and compares both the CP437 keys that
 * come out and the character set it settled on. One table starts undecided, the other starts as
 * UTF-8, and both go through ExpectKeys. Checking the character set as well matters because the
 * same output can come from different states: a box pair passes through unchanged whether it
 * decided nothing or CP437 was already settled.
 */
#include "terminal/input_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_fixtures.h"

namespace gabline {
namespace {

using testing::FixtureBytes;

std::string Typed(const std::string& name) { return FixtureBytes("syncterm/typed.txt", name); }

struct Case {
  const char* name;
  std::vector<std::string> reads;  // what the channel read, call by call
  std::string keys;                // the CP437 keys that come out
  InputCharset decided;
};

// A new encoder for each case, since a decision once made sticks. The reads of one case share it,
// so a sequence begun in one read can be completed by the next.
void ExpectKeys(const Case& c, bool utf8_from_start) {
  SCOPED_TRACE(c.name);
  CallerInputEncoding encoding(utf8_from_start);
  std::string out;
  for (const std::string& r : c.reads) encoding.Feed(r, out);
  EXPECT_EQ(out, c.keys);
  EXPECT_EQ(encoding.Charset(), c.decided);
}

TEST(CallerInputEncodingTest, TheFirstBytesAbove127DecideTheCharacterSet) {
  // Two bytes, C3 A9, so a case below can split them between reads. After a stray 9C has settled
  // on CP437, the same two bytes pass through as separate characters.
  const std::string e_acute = Typed("utf8-e-acute");
  // Two similar inputs show the rule. In C9 CD BB, CD lies outside 80-BF, so C9 is cut short,
  // CP437 is decided and all three bytes come out. CD BB alone is a valid sequence for U+037B,
  // which CP437 lacks, so both bytes come out and nothing is decided.
  const Case cases[] = {
      // SyncTERM's CP437 bytes arrive as typed.
      {"SyncTERM line", {Typed("cp437-line")}, Typed("cp437-line"), InputCharset::kCp437},
      {"a stray continuation byte", {"caf\x82"}, "caf\x82", InputCharset::kCp437},
      {"C0, C1 and F5-FF start nothing", {"\xc0x"}, "\xc0x", InputCharset::kCp437},
      {"a lead byte cut short", {"\xc9\xcd\xbb"}, "\xc9\xcd\xbb", InputCharset::kCp437},
      {"a lead byte cut short by Enter", {"\xc9\r"}, "\xc9\r", InputCharset::kCp437},
      {"cut short across reads", {"\xc9", "x"}, "\xc9x", InputCharset::kCp437},
      // Box pairs that look like UTF-8 of characters CP437 lacks: two CP437
      // characters, nothing decided yet.
      {"double box pair", {Typed("cp437-double")}, "\xcd\xbb", InputCharset::kUndecided},
      {"single box pair", {Typed("cp437-single")}, "\xc4\xbf", InputCharset::kUndecided},
      {"block pair", {Typed("cp437-blocks")}, "\xdb\xb2", InputCharset::kUndecided},
      {"a pair, then CP437", {"\xcd\xbb", "\x82"}, "\xcd\xbb\x82", InputCharset::kCp437},
      // ¶ is CP437 20, a control code: no text, so no UTF-8 either ("┬╢").
      {"a pair whose character is a control glyph",
       {"\xc2\xb6"},
       "\xc2\xb6",
       InputCharset::kUndecided},
      // A UTF-8 terminal's bytes.
      {"é", {e_acute}, "\x82", InputCharset::kUtf8},
      {"é split between reads",
       {e_acute.substr(0, 1), e_acute.substr(1)},
       "\x82",
       InputCharset::kUtf8},
      {"the euro sign decides and is dropped",
       {Typed("utf8-euro") + "!"},
       "!",
       InputCharset::kUtf8},
      {"an emoji decides and is dropped", {Typed("utf8-emoji")}, "", InputCharset::kUtf8},
      {"a box line in three reads", {"\xe2", "\x94", "\x82z"}, "\xb3z", InputCharset::kUtf8},
      {"once UTF-8, a CP437 byte is noise",
       {e_acute + "\x82\xcd\xbb"},
       "\x82",
       InputCharset::kUtf8},
      {"once CP437, UTF-8 is two characters",
       {"\x9c" + e_acute},
       "\x9c\xc3\xa9",
       InputCharset::kCp437},
      {"ASCII decides nothing", {"hello\r"}, "hello\r", InputCharset::kUndecided},
  };
  for (const Case& c : cases) ExpectKeys(c, false);
}

// With /UTF8 the caller speaks UTF-8 from the first byte: every character
// becomes its CP437 character or is dropped whole.
TEST(CallerInputEncodingTest, Utf8FromTheStartTakesOnlyUtf8) {
  const InputCharset u = InputCharset::kUtf8;
  // The over-long, surrogate and too-big case fails at the second bytes: after E0 the lowest
  // allowed is A0, after ED the highest is 9F, after F4 the highest is 8F. The bytes that follow
  // are then strays and are dropped as well. In C3 C3 A9 the second C3 cuts off the first but
  // starts a sequence of its own, so é still comes out as 82.
  const Case cases[] = {
      {"é",
       {"a\xc3\xa9"
        "b"},
       "a\x82"
       "b",
       u},
      {"ñ £ Ü", {"\xc3\xb1\xc2\xa3\xc3\x9c"}, "\xa4\x9c\x9a", u},
      {"a box line", {"\xe2\x94\x82"}, "\xb3", u},
      {"an emoji", {"\xf0\x9f\x98\x80x"}, "x", u},
      {"the smiling face would be code 1", {"\xe2\x98\xba!"}, "!", u},
      {"the house would be 127", {"\xe2\x8c\x82"}, "", u},
      {"split across three reads", {"\xe2", "\x94", "\x82z"}, "\xb3z", u},
      {"stray continuation bytes", {"\x82\x81"}, "", u},
      {"a lead byte cut short", {"\xc3x"}, "x", u},
      {"a cut-short lead, then é", {"\xc3\xc3\xa9"}, "\x82", u},
      {"never UTF-8", {"\xff\xfe\xc0\xaf\xc1\x81"}, "", u},
      {"over-long, surrogate, too big", {"\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80"}, "", u},
      {"cut short by Enter", {"\xe2\x94\r"}, "\r", u},
      {"a CP437 box pair is no UTF-8 character of CP437", {"\xcd\xbb"}, "", u},
  };
  for (const Case& c : cases) ExpectKeys(c, true);
}

TEST(CallerInputEncodingTest, FlushDropsAnUnfinishedSequence) {
  CallerInputEncoding encoding;
  std::string out;
  // E2 announces two continuation bytes and only one follows, so the encoder is left waiting for
  // one more.
  encoding.Feed("\xe2\x94", out);
  EXPECT_TRUE(encoding.Pending());
  EXPECT_EQ(out, "");
  encoding.Flush();
  EXPECT_FALSE(encoding.Pending());
  // Had the sequence not been flushed, this "a" would have cut it short, put E2 94 out ahead of
  // the "a" and decided for CP437.
  encoding.Feed("a", out);
  EXPECT_EQ(out, "a");
  EXPECT_EQ(encoding.Charset(), InputCharset::kUndecided);
}

}  // namespace
}  // namespace gabline
