/*
 * Exercises the screen helpers on a fresh LocalScreen per test: each one draws or moves the
 * cursor, then reads the cells back through At, RowText or ScreenCopy. Rows and columns count from
 * 1, while the copied buffer counts from 0. The colour conversions are plain arithmetic and need
 * no screen.
 */
#include "terminal/video.h"

#include <gtest/gtest.h>

#include "terminal/font8x8.h"

namespace gabline {
namespace {

TEST(ColorToAttr, Examples) {
  struct {
    // Blinking moves from 16 in fore to 128 in the attribute: 31 on 4 gives 128 + 64 + 15 = 207.
    int fore, back, attr;
  } cases[] = {{7, 0, 7}, {15, 1, 31}, {31, 4, 207}, {16, 0, 128}, {14, 7, 126}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToAttr(c.fore, c.back), c.attr) << c.fore << "," << c.back;
  }
}

TEST(AttrToColor, ExamplesAndRoundTrip) {
  int fore = 0, back = 0;
  AttrToColor(207, fore, back);
  EXPECT_EQ(fore, 31);
  EXPECT_EQ(back, 4);
  AttrToColor(31, fore, back);
  EXPECT_EQ(fore, 15);
  EXPECT_EQ(back, 1);
  // The round trip holds for every byte because bit 7 goes into fore as 16, which leaves back only
  // 0-7.
  for (int a = 0; a < 256; ++a) {
    AttrToColor(a, fore, back);
    EXPECT_EQ(ColorToAttr(fore, back), a);
  }
}

TEST(BigText, ErrorBannerCoversItsBlock) {
  LocalScreen s;
  BigText(s, "ERROR!", "", 8, 20, 0x4F);
  // The start values lie outside the screen, so the first inked cell replaces all four.
  int min_row = 99, max_row = 0, min_col = 99, max_col = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      Cell cell = s.At(r, c);
      if (cell.ch == ' ') continue;
      EXPECT_EQ(cell.ch, 219);
      EXPECT_EQ(cell.attr, 0x4F);
      min_row = std::min(min_row, r);
      max_row = std::max(max_row, r);
      min_col = std::min(min_col, c);
      max_col = std::max(max_col, c);
    }
  }
  // Rows are only bounded, since a glyph may leave its top or bottom pixel row empty.
  EXPECT_GE(min_row, 8);
  EXPECT_LE(max_row, 15);
  EXPECT_EQ(min_col, 20);  // the E's stem
  EXPECT_LE(max_col, 67);
  EXPECT_GE(max_col, 60);  // the "!" sits in the last block, 60-67
  // Each letter's block holds some of its pixels.
  for (int block = 0; block < 6; ++block) {
    int set = 0;
    for (int r = 8; r <= 15; ++r)
      for (int c = 20 + block * 8; c < 28 + block * 8; ++c) set += s.At(r, c).ch == 219;
    EXPECT_GT(set, 4) << "block " << block;
  }
}

TEST(BigText, MatchesTheFontAndLeavesUnsetPixels) {
  LocalScreen s;
  // Dots in the default attribute fill the area first, so a pixel wrongly drawn as background
  // would show.
  for (int r = 1; r <= 8; ++r) s.Write(std::string(16, '.') + "\r\n");
  // Only the first character of the fill is used as ink, here '#'.
  BigText(s, "A", "#x", 1, 1, 0x0E);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool set = kFont8x8['A'][y] & (0x80 >> x);
      Cell cell = s.At(1 + y, 1 + x);
      EXPECT_EQ(cell.ch, set ? '#' : '.') << y << "," << x;
      EXPECT_EQ(cell.attr, set ? 0x0E : 0x07);
    }
  }
}

TEST(BigText, EmptyTextAndClipping) {
  LocalScreen s;
  uint64_t g = s.generation();
  BigText(s, "", "", 1, 1, 7);
  EXPECT_EQ(s.generation(), g);
  // Twelve letters need 96 columns and eight rows, but only 11 columns and 4 rows remain from
  // here.
  BigText(s, "WWWWWWWWWWWW", "", 22, 70, 7);  // runs off the right and the bottom
  EXPECT_EQ(s.At(22, 70).ch == 219 || s.At(23, 70).ch == 219, true);
}

TEST(LocalBackspace, WrapsToThePreviousRow) {
  LocalScreen s;
  s.Put(4, 80, 'x', 7);
  s.GotoXY(5, 1);
  int row = 0, col = 0;
  LocalBackspace(s, row, col);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 80);
  EXPECT_EQ(s.At(4, 80).ch, ' ');
  // Blanking column 80 puts the cursor at the start of the next row, so it differs from the
  // returned position.
  EXPECT_EQ(s.row(), 5);  // the blank moved the cursor on again
  EXPECT_EQ(s.col(), 1);
}

TEST(LocalBackspace, StaysAtTheTopLeft) {
  LocalScreen s;
  s.Put(1, 1, 'x', 7);
  s.GotoXY(1, 1);
  int row = 0, col = 0;
  LocalBackspace(s, row, col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(s.At(1, 1).ch, ' ');
}

TEST(LocalBackspace, WithinARow) {
  LocalScreen s;
  s.Write("abc");
  int row = 0, col = 0;
  LocalBackspace(s, row, col);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(s.RowText(1).substr(0, 3), "ab ");
}

TEST(ScreenCopy, CellsInRowOrder) {
  LocalScreen s;
  s.Write("\x1b[1;31mA\x1b[2;80H\x1b[0;44mB");
  ScreenBuffer buf{};
  ScreenCopy(s, buf, 0, 1);
  EXPECT_EQ(buf[0], uint16_t(0x0C00 | 'A'));  // bold red
  // Row 2, column 80 is index 80 + 79 = 159; the high byte holds the attribute, blue background 16
  // plus grey 7.
  EXPECT_EQ(buf[159], uint16_t(0x1700 | 'B'));
  EXPECT_EQ(buf[1], uint16_t(0x0700 | ' '));
}

TEST(DosVersion, AtLeastThree) {
  int major = 0, minor = 0;
  DosVersion(major, minor);
  EXPECT_GE(major, 3);
}

}  // namespace
}  // namespace gabline
