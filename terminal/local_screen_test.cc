/*
 * Checks LocalScreen by writing byte strings and reading back cursor, row text and attributes. One
 * table covers text and cursor sequences, a second the colour sequences; each case starts from a
 * fresh screen with the default window of rows 1-23. The tests after them cover what needs several
 * calls: split sequences, window changes, scrolling, saving and restoring, and out-of-range
 * arguments.
 */
#include "terminal/local_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/param_names.h"

namespace gabline {
namespace {

// For an all-blank string the search returns npos, and adding 1 wraps it to 0, so everything is
// erased.
std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Bytes in, cursor and rows out.
struct WriteCase {
  // Also becomes the test's name, so two cases must still differ once punctuation is replaced by
  // underscores.
  const char* name;
  std::string bytes;
  int row, col;          // cursor afterwards
  // Need not be the cursor's row: after a wrap or scroll the text sits one row higher than the
  // cursor.
  int check_row;         // a row to read back
  std::string row_text;  // its text, trailing blanks trimmed
};

class WriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTest, BytesInRowsOut) {
  const WriteCase& c = GetParam();
  LocalScreen s;
  s.Write(c.bytes);
  EXPECT_EQ(s.row(), c.row) << c.name;
  EXPECT_EQ(s.col(), c.col) << c.name;
  EXPECT_EQ(Trim(s.RowText(c.check_row)), c.row_text) << c.name;
}

// Many cases draw a letter after the sequence, so the expected column is one past the place the
// sequence chose: "5;10H" and X end at column 11. In the case broken off by a control byte, CR
// still acts, so "b" overwrites "a" in column 1.
INSTANTIATE_TEST_SUITE_P(
    Ansi, WriteTest,
    ::testing::Values(
        WriteCase{"plain text", "Hello", 1, 6, 1, "Hello"},
        WriteCase{"H places row;col", "\x1b[5;10HX", 5, 11, 5, "         X"},
        WriteCase{"f places too", "\x1b[3;4fY", 3, 5, 3, "   Y"},
        WriteCase{"H defaults to 1;1", "abc\x1b[HZ", 1, 2, 1, "Zbc"},
        WriteCase{"H with row only", "\x1b[4HQ", 4, 2, 4, "Q"},
        WriteCase{"H zero is one", "\x1b[0;0HQ", 1, 2, 1, "Q"},
        // Q lands on (23, 80); the wrap after it scrolls the window.
        WriteCase{"H clamps into the window", "\x1b[25;99HQ", 23, 1, 22,
                  std::string(79, ' ') + "Q"},
        WriteCase{"A up", "\x1b[10;10H\x1b[3A", 7, 10, 1, ""},
        WriteCase{"A defaults to 1", "\x1b[10;10H\x1b[A", 9, 10, 1, ""},
        WriteCase{"A clamps at the top", "\x1b[2;2H\x1b[9A", 1, 2, 1, ""},
        WriteCase{"B down clamps at the window bottom", "\x1b[20;1H\x1b[9B", 23, 1, 1, ""},
        WriteCase{"C right clamps at 80", "\x1b[70C", 1, 71, 1, ""},
        WriteCase{"C far right", "\x1b[200C", 1, 80, 1, ""},
        WriteCase{"D left", "\x1b[1;50H\x1b[9D", 1, 41, 1, ""},
        WriteCase{"D clamps at 1", "\x1b[1;5H\x1b[9D", 1, 1, 1, ""},
        WriteCase{"s and u", "\x1b[3;7H\x1b[s\x1b[10;1Hxx\x1b[uS", 3, 8, 3, "      S"},
        WriteCase{"CR returns", "abc\rX", 1, 2, 1, "Xbc"},
        WriteCase{"LF goes down only", "ab\ncd", 2, 5, 2, "  cd"},
        WriteCase{"BS moves left, no erase", "abc\b\b", 1, 2, 1, "abc"},
        WriteCase{"BS stops at column 1", "\b\bX", 1, 2, 1, "X"},
        WriteCase{"BEL draws nothing", "a\ab", 1, 3, 1, "ab"},
        WriteCase{"TAB to the next stop", "a\tb", 1, 10, 1, "a       b"},
        WriteCase{"TAB from a stop", "\x1b[1;9H\tX", 1, 18, 1, std::string(16, ' ') + "X"},
        WriteCase{"TAB past the last stop wraps", "\x1b[1;75H\tX", 2, 2, 2, "X"},
        WriteCase{"wrap at once after column 80", std::string(80, 'a'), 2, 1, 1,
                  std::string(80, 'a')},
        WriteCase{"text after a wrap", std::string(80, 'a') + "b", 2, 2, 2, "b"},
        WriteCase{"control glyphs are drawn", std::string("\x01\x1a\x0c"), 1, 4, 1, "\x01\x1a\x0c"},
        WriteCase{"high glyphs are drawn", "\xc9\xcd\xbb", 1, 4, 1, "\xc9\xcd\xbb"},
        WriteCase{"K erases to the end", "abcdef\x1b[1;3H\x1b[K", 1, 3, 1, "ab"},
        WriteCase{"0K is K", "abcdef\x1b[1;3H\x1b[0K", 1, 3, 1, "ab"},
        WriteCase{"1K erases to the cursor", "abcdef\x1b[1;3H\x1b[1K", 1, 3, 1, "   def"},
        WriteCase{"2K erases the line", "abcdef\x1b[1;3H\x1b[2K", 1, 3, 1, ""},
        WriteCase{"unknown final swallowed", "a\x1b[5zb", 1, 3, 1, "ab"},
        WriteCase{"private sequence swallowed", "a\x1b[?25lb", 1, 3, 1, "ab"},
        WriteCase{"intermediate swallowed", "a\x1b[1 qb", 1, 3, 1, "ab"},
        WriteCase{"ESC without [ drops the ESC", "a\x1bXb", 1, 4, 1, "aXb"},
        WriteCase{"very long parameters swallowed", "a\x1b[" + std::string(500, '1') + "Hb", 1, 3,
                  1, "ab"},
        WriteCase{"control breaks off a sequence", "a\x1b[3\rb", 1, 2, 1, "b"},
        WriteCase{"6n query draws nothing", "a\x1b[6nb", 1, 3, 1, "ab"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here. The cast keeps a negative
      // char from reaching isalnum, where it would be undefined.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(uint8_t(ch))) ch = '_';
      return n;
    });

// The cuts fall after the "[", after the separator and before the final byte, so both the state
// and the collected parameters must survive between calls.
TEST(LocalScreen, SequenceSplitAcrossWrites) {
  LocalScreen s;
  s.Write("\x1b[");
  s.Write("12;");
  s.Write("3");
  s.Write("HX");
  EXPECT_EQ(s.At(12, 3).ch, 'X');
}

// Rows 24 and 25 are filled with the window open, which is then closed to 1-23 so that the erase
// has something outside it to spare.
TEST(LocalScreen, TwoJClearsTheWindowAndHomesToItsTop) {
  LocalScreen s;
  s.SetWindow(1, 25);
  s.GotoXY(24, 1);
  s.Write("status24");
  s.GotoXY(25, 1);
  s.Write("status25");
  s.SetWindow(1, 23);
  // From 0x07, code 1 gives 0x0F and code 44 sets background 1, which makes the 0x1F expected
  // below.
  s.Write("\x1b[10;10Hbody\x1b[1;44m\x1b[2J");
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(Trim(s.RowText(10)), "");
  // The cleared cells take the current colours (bright on blue here).
  EXPECT_EQ(s.At(5, 5).attr, 0x1F);
  EXPECT_EQ(Trim(s.RowText(24)), "status24");
  EXPECT_EQ(Trim(s.RowText(25)), "status25");
}

TEST(LocalScreen, EraseDisplayBelowAndAbove) {
  LocalScreen s;
  for (int r = 1; r <= 23; ++r) s.Write("\x1b[" + std::to_string(r) + ";1Hxxxx");
  // With the cursor on column 3, that column is erased too, leaving "xx" in row 5 and nothing in
  // the rows below it.
  s.Write("\x1b[5;3H\x1b[J");
  EXPECT_EQ(Trim(s.RowText(4)), "xxxx");
  EXPECT_EQ(Trim(s.RowText(5)), "xx");
  EXPECT_EQ(Trim(s.RowText(6)), "");
  // The cursor's own cell is included here as well: columns 1 and 2 of row 3 go blank and the last
  // two x's stay.
  s.Write("\x1b[3;2H\x1b[1J");
  EXPECT_EQ(Trim(s.RowText(2)), "");
  EXPECT_EQ(Trim(s.RowText(3)), "  xx");
}

struct SgrCase {
  std::string seq;
  uint8_t attr;
};

class SgrTest : public ::testing::TestWithParam<SgrCase> {};

TEST_P(SgrTest, AttributeOfTheNextGlyph) {
  LocalScreen s;
  s.Write(GetParam().seq + "X");
  // Colour sequences do not move the cursor, so the X is in the first cell.
  EXPECT_EQ(s.At(1, 1).attr, GetParam().attr) << GetParam().seq;
}

// The longest case runs 0x07, 0x0F, 0x8F, 0x8E, 0xCE: reset, bright, blink, then brown as
// foreground, which brightness turns yellow, then red as background.
INSTANTIATE_TEST_SUITE_P(
    Colours, SgrTest,
    ::testing::Values(SgrCase{"", 0x07}, SgrCase{"\x1b[31m", 0x04},  // ANSI red, PC 4
                      SgrCase{"\x1b[34m", 0x01},                     // ANSI blue, PC 1
                      SgrCase{"\x1b[33m", 0x06},                     // brown
                      SgrCase{"\x1b[36m", 0x03},                     // cyan
                      SgrCase{"\x1b[1;31m", 0x0C},                   // bold: light red
                      SgrCase{"\x1b[5;37m", 0x87},                   // blink
                      SgrCase{"\x1b[0;1;5;33;41m", 0xCE},            // blinking yellow on red
                      SgrCase{"\x1b[44m", 0x17},                     // blue back
                      SgrCase{"\x1b[1;32m\x1b[34m", 0x09},           // colour keeps bold
                      SgrCase{"\x1b[1;5;31;42m\x1b[0m", 0x07},       // 0 resets
                      SgrCase{"\x1b[1;31m\x1b[m", 0x07},             // empty is 0
                      SgrCase{"\x1b[1;31;4;7;99m", 0x0C},            // unknown ignored
                      SgrCase{"\x1b[47;30m", 0x70}),
    [](const ::testing::TestParamInfo<SgrCase>& info) {
      return testing::CaseName(info.index, info.param.seq);
    });

TEST(LocalScreen, LineFeedAtWindowBottomScrollsOnlyTheWindow) {
  LocalScreen s;
  s.SetWindow(1, 25);
  s.GotoXY(24, 1);
  s.Write("status one");
  s.GotoXY(25, 1);
  s.Write("status two");
  s.SetWindow(1, 23);
  s.GotoXY(1, 1);
  s.Write("first");
  s.GotoXY(23, 1);
  // The line feed on row 23 moves "last" up to row 22 while the cursor stays on row 23.
  s.Write("last\n");
  EXPECT_EQ(s.row(), 23);
  EXPECT_EQ(Trim(s.RowText(1)), "");  // "first" scrolled out
  EXPECT_EQ(Trim(s.RowText(22)), "last");
  EXPECT_EQ(Trim(s.RowText(23)), "");
  EXPECT_EQ(Trim(s.RowText(24)), "status one");
  EXPECT_EQ(Trim(s.RowText(25)), "status two");
}

// The 80th character wraps at once, and on the window's last row that wrap scrolls. The full line
// is therefore already on row 22 although nothing was written after it.
TEST(LocalScreen, WrapAtTheBottomRightScrolls) {
  LocalScreen s;
  s.GotoXY(23, 1);
  s.Write(std::string(80, 'z'));
  EXPECT_EQ(s.row(), 23);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.RowText(22), std::string(80, 'z'));
  EXPECT_EQ(Trim(s.RowText(24)), "");
}

TEST(LocalScreen, OpenWindowWritesTheStatusRows) {
  LocalScreen s;
  s.SetWindow(1, 25);
  // With the default window both positions would be clamped to row 23, and the second text would
  // overwrite the first.
  s.Write("\x1b[24;1Hon row 24\x1b[25;1Hon row 25");
  EXPECT_EQ(Trim(s.RowText(24)), "on row 24");
  EXPECT_EQ(Trim(s.RowText(25)), "on row 25");
}

// Compares with "greater than" because one write may raise the counter more than once, for example
// when a glyph also wraps.
TEST(LocalScreen, GenerationCountsChanges) {
  LocalScreen s;
  uint64_t g = s.generation();
  s.Write("\x1b[1;31m");  // colour only: nothing visible changed
  EXPECT_EQ(s.generation(), g);
  s.Write("a");
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.SetCursorVisible(false);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.Put(3, 3, 'x', 7);
  EXPECT_GT(s.generation(), g);
}

TEST(LocalScreen, CopyAndRestoreInRowOrder) {
  LocalScreen s;
  s.Put(1, 1, 'A', 0x1F);
  s.Put(2, 1, 'B', 0x07);
  s.Put(25, 80, 'Z', 0x4E);
  // Left uninitialised on purpose of the copy: CopyTo assigns all 2000 words.
  ScreenBuffer buf;
  s.CopyTo(buf);
  EXPECT_EQ(buf[0], 0x1F00 | 'A');
  // Row 2, column 1 follows the 80 cells of row 1, and the last cell of the screen is 1999.
  EXPECT_EQ(buf[80], 0x0700 | 'B');
  EXPECT_EQ(buf[1999], 0x4E00 | 'Z');
  LocalScreen t;
  t.RestoreFrom(buf);
  EXPECT_EQ(t.At(25, 80).ch, 'Z');
  EXPECT_EQ(t.At(25, 80).attr, 0x4E);
}

// Put ignores a bad position, At answers with a default blank cell, GotoXY clamps, and SetWindow
// keeps the old window.
TEST(LocalScreen, OutOfRangeAccessIsHarmless) {
  LocalScreen s;
  s.Put(0, 1, 'x', 7);
  s.Put(26, 1, 'x', 7);
  s.Put(1, 81, 'x', 7);
  EXPECT_EQ(s.At(0, 0).ch, ' ');
  // Row 25 lies below the default window's bottom, which sets up the line feeds that follow.
  s.GotoXY(99, -4);
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
  s.Write("ok\n\n");  // below the window: no scroll, no crash
  EXPECT_EQ(Trim(s.RowText(25)), "ok");
  s.SetWindow(20, 3);  // refused
  EXPECT_EQ(s.window_top(), 1);
  EXPECT_EQ(s.window_bottom(), 23);
}

// Random bytes never crash the interpreter and keep the cursor on screen.
TEST(LocalScreen, ArbitraryBytesKeepTheModelSound) {
  // The fixed seed makes a failure repeatable, and unsigned arithmetic lets the generator wrap
  // without undefined behaviour.
  LocalScreen s;
  uint32_t x = 12345;
  std::string junk;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245 + 12345;
    uint8_t b = uint8_t(x >> 16);
    // Lean towards the bytes of sequences.
    static const char kHot[] = "\x1b[;0123456789HfABCDsuJKm\r\n\b\t";
    // Subtracting 1 from the size leaves out the literal's terminating zero.
    if ((x >> 8) & 1) b = uint8_t(kHot[b % (sizeof kHot - 1)]);
    junk += char(b);
  }
  // Pieces of 37 bytes cut sequences at arbitrary points, so state carried between calls is
  // exercised too. The last piece is shorter, which substr allows.
  for (size_t i = 0; i < junk.size(); i += 37) {
    s.Write(std::string_view(junk).substr(i, 37));
    ASSERT_GE(s.row(), 1);
    ASSERT_LE(s.row(), kScreenRows);
    ASSERT_GE(s.col(), 1);
    ASSERT_LE(s.col(), kScreenCols);
  }
}

}  // namespace
}  // namespace gabline
