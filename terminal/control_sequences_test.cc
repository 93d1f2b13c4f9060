#include "terminal/control_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_fixtures.h"

namespace gabline {
namespace {

// Feeds `bytes` one at a time at `now_ms` and takes every key out.
std::string Typed(ControlSequenceFilter& f, const std::string& bytes, int64_t now_ms = 0) {
  std::string keys;
  for (char c : bytes) {
    f.Feed(c, now_ms);
    while (f.HasKey()) keys.push_back(f.PopKey());
  }
  return keys;
}

std::string TickedKeys(ControlSequenceFilter& f, int64_t now_ms) {
  f.Tick(now_ms);
  std::string keys;
  while (f.HasKey()) keys.push_back(f.PopKey());
  return keys;
}

// Every key SyncTERM sends, and the late answer to the door's cursor query,
// is dropped whole: alone, between letters, and arriving one byte per read.
TEST(ControlSequenceFilterTest, EverySyncTermKeyIsDroppedWhole) {
  const auto keys = testing::ReadByteFixture("syncterm/keys.txt");
  ASSERT_GE(keys.size(), 20u);
  for (const auto& [name, bytes] : keys) {
    SCOPED_TRACE(name);
    ControlSequenceFilter f;
    EXPECT_EQ(Typed(f, bytes), "");
    EXPECT_EQ(Typed(f, "ab" + bytes + bytes + "c"), "abc");
    EXPECT_EQ(f.DeadlineMs(), -1);
    // A millisecond between the bytes: still one key.
    std::string keys_typed;
    int64_t t = 1000;
    for (char c : "x" + bytes + "y") keys_typed += Typed(f, std::string(1, c), t++);
    EXPECT_EQ(keys_typed, "xy");
  }
}

TEST(ControlSequenceFilterTest, WhatIsNoSequenceCountsAsTyped) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"plain keys pass", "hello\r", "hello\r"},
      {"ESC and a letter: the letter is typed", "\x1bx", "x"},
      {"ESC ESC [ A: the first ESC goes", "\x1b\x1b[A", ""},
      {"ESC [ and Enter", "\x1b[\r", "[\r"},
      {"a parameter after an intermediate", "\x1b[ 1A", "[ 1A"},
      {"intermediates then a final", "\x1b[1 q", ""},
      {"ESC O and Enter", "\x1bO\r", "O\r"},
      {"ESC [ and a byte above 127", "\x1b[\x82", "[\x82"},
      {"DEL inside a sequence", "\x1b[1\x7f", "[1\x7f"},
      {"a new ESC inside a sequence", "\x1b[1\x1b[B", "[1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlSequenceFilter f;
    EXPECT_EQ(Typed(f, c.bytes), c.keys);
  }
}

TEST(ControlSequenceFilterTest, AnUnfinishedSequenceIsGivenUpAfter100Ms) {
  ControlSequenceFilter f;
  // A lone ESC: nothing, now or later.
  EXPECT_EQ(Typed(f, "\x1b", 0), "");
  EXPECT_EQ(f.DeadlineMs(), 100);
  EXPECT_EQ(TickedKeys(f, 99), "");
  EXPECT_EQ(TickedKeys(f, 100), "");
  EXPECT_EQ(f.DeadlineMs(), -1);
  // ESC [ and nothing more: the "[" was typed.
  EXPECT_EQ(Typed(f, "\x1b[", 1000), "");
  EXPECT_EQ(TickedKeys(f, 1100), "[");
  // The rest of a key later than that: typed as it comes.
  EXPECT_EQ(Typed(f, "\x1b[1", 2000), "");
  EXPECT_EQ(Typed(f, "0A", 2150), "[10A");
  // Within the time, across reads: one key.
  EXPECT_EQ(Typed(f, "\x1b[", 3000), "");
  EXPECT_EQ(Typed(f, "6~z", 3099), "z");
}

TEST(ControlSequenceFilterTest, WhatIsKeptIsBounded) {
  ControlSequenceFilter f;
  // Hostile input: an endless parameter string. It is no key after
  // kMaxLength bytes, and what follows is typed.
  const std::string endless(1000, '1');
  const std::string keys = Typed(f, "\x1b[" + endless);
  EXPECT_EQ(keys, "[" + endless);
  EXPECT_EQ(f.DeadlineMs(), -1);
  // A long but real sequence still goes whole.
  EXPECT_EQ(Typed(f, "\x1b[9999;9999R"), "");
}

TEST(ControlSequenceFilterTest, ClearForgetsKeysAndASequenceBegun) {
  ControlSequenceFilter f;
  f.Feed('a', 0);
  f.Feed('\x1b', 0);
  f.Feed('[', 0);
  f.Clear();
  EXPECT_FALSE(f.HasKey());
  EXPECT_EQ(f.DeadlineMs(), -1);
  EXPECT_EQ(Typed(f, "A"), "A");
}

}  // namespace
}  // namespace gabline
