/*
 * Feeds KeyDecoder fixed byte strings and compares the keys that come out. The table cases go
 * through Decode, which feeds, ticks once and drains the queue; the separate tests call Feed,
 * Tick, Flush and NextDeadlineMs step by step to pin down the escape timer. Clock values are plain
 * arguments, so no test has to wait for real time.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/param_names.h"

namespace gabline {
namespace {

// The initializer list keeps the leading character 0; building the string from a C literal would
// stop there and give an empty key.
std::string Ext(int scan) { return std::string{'\0', char(scan)}; }

// All bytes arrive at time 0, then a single tick at 1000 ms, far past the 50 ms timeout, settles
// whatever is still incomplete.
std::vector<std::string> Decode(const std::string& bytes, int64_t then_ms = 1000) {
  KeyDecoder d;
  d.Feed(bytes, 0);
  d.Tick(then_ms);
  std::vector<std::string> keys;
  while (d.HasKey()) keys.push_back(d.PopKey());
  return keys;
}

struct KeyCase {
  // Becomes a std::string when passed to Decode, which ends at the first zero byte, so a case
  // cannot contain one.
  const char* bytes;
  std::vector<std::string> keys;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, Decodes) {
  // The message starts at the second byte to leave out the unprintable ESC, so a case needs at
  // least one byte.
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().keys) << GetParam().bytes + 1;
}

// ESC followed by "1" is written as two literals because a hex escape takes in every hex digit
// after it.
INSTANTIATE_TEST_SUITE_P(
    Xterm, KeyTable,
    ::testing::Values(
        KeyCase{"\x1bOP", {Ext(59)}}, KeyCase{"\x1bOQ", {Ext(60)}}, KeyCase{"\x1bOR", {Ext(61)}},
        KeyCase{"\x1bOS", {Ext(62)}}, KeyCase{"\x1b[11~", {Ext(59)}},
        KeyCase{"\x1b[12~", {Ext(60)}}, KeyCase{"\x1b[13~", {Ext(61)}},
        KeyCase{"\x1b[14~", {Ext(62)}}, KeyCase{"\x1b[15~", {Ext(63)}},
        KeyCase{"\x1b[17~", {Ext(64)}}, KeyCase{"\x1b[18~", {Ext(65)}},
        KeyCase{"\x1b[19~", {Ext(66)}}, KeyCase{"\x1b[20~", {Ext(67)}},
        KeyCase{"\x1b[21~", {Ext(68)}}, KeyCase{"\x1b[[A", {Ext(59)}},
        KeyCase{"\x1b[[E", {Ext(63)}}, KeyCase{"\x1b[1;2P", {Ext(59)}},
        KeyCase{"\x1b[A", {Ext(72)}}, KeyCase{"\x1b[B", {Ext(80)}}, KeyCase{"\x1b[C", {Ext(77)}},
        KeyCase{"\x1b[D", {Ext(75)}}, KeyCase{"\x1bOA", {Ext(72)}}, KeyCase{"\x1bOB", {Ext(80)}},
        KeyCase{"\x1bOC", {Ext(77)}}, KeyCase{"\x1bOD", {Ext(75)}}, KeyCase{"\x1b[1;5A", {Ext(72)}},
        KeyCase{"\x1b[H", {Ext(71)}}, KeyCase{"\x1b[1~", {Ext(71)}}, KeyCase{"\x1bOH", {Ext(71)}},
        KeyCase{"\x1b[7~", {Ext(71)}}, KeyCase{"\x1b[F", {Ext(79)}}, KeyCase{"\x1b[4~", {Ext(79)}},
        KeyCase{"\x1b[5~", {Ext(73)}}, KeyCase{"\x1b[6~", {Ext(81)}}, KeyCase{"\x1b[2~", {Ext(82)}},
        KeyCase{"\x1b[3~", {Ext(83)}}, KeyCase{"\x1bx", {Ext(45)}}, KeyCase{"\x1bX", {Ext(45)}},
        KeyCase{"\x1bn", {Ext(49)}}, KeyCase{"\x1bh", {Ext(35)}}, KeyCase{"\x1bq", {Ext(16)}},
        KeyCase{"\x1bz", {Ext(44)}},
        KeyCase{"\x1b"
                "1",
                {Ext(120)}},
        KeyCase{"\x1b", {"\x1b"}}, KeyCase{"\x1b\x1b", {"\x1b", "\x1b"}},
        KeyCase{"\x1bO", {Ext(24)}},        // ALT-O
        KeyCase{"\x1b[", {"\x1b", "["}},    // ESC, then "["
        KeyCase{"\x1b\r", {"\x1b", "\r"}},  // ESC, then Enter
        KeyCase{"\x1b[99~", {}},            // no key
        KeyCase{"\x1b[<0;5;5M", {}},        // a mouse report: no key
        KeyCase{"\x1b[123", {}},            // cut off: no key
        KeyCase{"ab", {"a", "b"}}, KeyCase{"\x7f", {"\b"}}, KeyCase{"a\nb", {"a", "\r", "b"}},
        KeyCase{"a\r\nb", {"a", "\r", "b"}}, KeyCase{"\n\n", {"\r", "\r"}},
        KeyCase{"\x1bOPx", {Ext(59), "x"}}, KeyCase{"\x1b[Aq\x1b[B", {Ext(72), "q", Ext(80)}},
        KeyCase{"\xc3\xa4", {"\x84"}},      // UTF-8 a-umlaut is CP437 132
        KeyCase{"\xe2\x96\x88", {"\xdb"}},  // full block
        KeyCase{"\xe2\x82\xac", {}},        // the euro sign has no CP437 code
        KeyCase{"\x84x", {"\x84", "x"}},    // a byte that is no UTF-8 lead passes
        KeyCase{"\xc3x", {"\xc3", "x"}}),   // a broken UTF-8 character passes as bytes
    [](const ::testing::TestParamInfo<KeyCase>& info) {
      return testing::CaseName(info.index, info.param.bytes);
    });

// The limit is inclusive: with the ESC at 1000, 20 ms remain at 1030, nothing happens at 1049, and
// the key appears at 1050.
TEST(KeyDecoder, LoneEscWaitsForTheTimer) {
  KeyDecoder d;
  d.Feed("\x1b", 1000);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.NextDeadlineMs(1000), KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(d.NextDeadlineMs(1030), 20);
  d.Tick(1049);
  EXPECT_FALSE(d.HasKey());
  d.Tick(1050);
  EXPECT_EQ(d.PopKey(), "\x1b");
  EXPECT_EQ(d.NextDeadlineMs(1050), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("[", 10);
  d.Feed("2", 20);
  d.Feed("1~", 30);
  EXPECT_EQ(d.PopKey(), Ext(68));
  EXPECT_FALSE(d.HasKey());
}

// If the two bytes were joined despite the 500 ms gap, the result would be ALT-X, scan code 45.
TEST(KeyDecoder, LateBytesAfterTheTimerAreKeysOfTheirOwn) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("x", 500);  // no Tick in between: the feed runs the timer first
  EXPECT_EQ(d.PopKey(), "\x1b");
  EXPECT_EQ(d.PopKey(), "x");
}

// At 60 and 80 more than 50 ms have passed since the ESC, but never since the byte before, so 15~
// still completes as F5.
TEST(KeyDecoder, TimerCountsFromTheLastByte) {
  KeyDecoder d;
  d.Feed("\x1b[", 0);
  d.Feed("1", 40);
  d.Tick(60);  // 20 ms after the last byte: still waiting
  EXPECT_FALSE(d.HasKey());
  d.Feed("5~", 80);
  EXPECT_EQ(d.PopKey(), Ext(63));
}

// The clock does not move after the ESC, so only Flush can release it, behind the key already
// decoded.
TEST(KeyDecoder, FlushSettlesAtOnce) {
  KeyDecoder d;
  d.Feed("a\x1b", 0);
  d.Flush();
  EXPECT_EQ(d.PopKey(), "a");
  EXPECT_EQ(d.PopKey(), "\x1b");
}

// The seed is fixed, so a failure repeats. Steps of 0 to 63 ms fall on both sides of the timeout.
TEST(KeyDecoder, ArbitraryBytesNeverCrash) {
  KeyDecoder d;
  uint32_t x = 7;
  int64_t t = 0;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245 + 12345;
    char b = char(x >> 16);
    // The literal holds 16 bytes besides its terminator, so the remainder reaches each of them and
    // never the terminator.
    if ((x >> 9) & 1) b = "\x1b[O;0123~ABHPx\xc3\xa4"[(x >> 20) % 16];
    d.Feed(std::string_view(&b, 1), t);
    t += (x >> 12) & 63;
    while (d.HasKey()) {
      std::string k = d.PopKey();
      ASSERT_FALSE(k.empty());
      ASSERT_LE(k.size(), 2u);
    }
  }
}

// Codes follow the position of the key, not the alphabet: 'a' is 30 but 'p' is 25.
TEST(AltScanCode, PcKeyboardRows) {
  EXPECT_EQ(AltScanCode('x'), 45);
  EXPECT_EQ(AltScanCode('N'), 49);
  EXPECT_EQ(AltScanCode('a'), 30);
  EXPECT_EQ(AltScanCode('p'), 25);
  EXPECT_EQ(AltScanCode('m'), 50);
  EXPECT_EQ(AltScanCode('0'), 129);
  EXPECT_EQ(AltScanCode('!'), 0);
}

}  // namespace
}  // namespace gabline
