/*
 * Draws boxes with BoxIt for a test door and checks what the caller receives. Most tests replay
 * the sent bytes into a CallerGrid and compare cells; others search the raw bytes for a placement
 * and its colour, or read the door's local screen. The fixture starts with a remote ANSI caller,
 * so pieces arrive placed by cursor sequences until a test changes the session.
 */
#include "display/boxit.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

// The caller's screen as the bytes draw it: cursor placements are followed,
// colours are skipped, untouched cells stay '.'.
class CallerGrid {
 public:
  // Line ends get no special handling and would fill cells like other bytes, so this suits only
  // output placed by cursor sequences. Text running past column 80 is dropped, not wrapped.
  explicit CallerGrid(const std::string& bytes) {
    for (auto& row : cells_) row.fill('.');
    int row = 1, col = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // Each sequence must end in one of these letters, since the result is used as an index
        // unchecked.
        size_t end = bytes.find_first_of("fHmJK", i + 2);
        if (bytes[end] == 'f' || bytes[end] == 'H')
          std::sscanf(bytes.c_str() + i + 2, "%d;%d", &row, &col);
        i = end;
        continue;
      }
      if (row >= 1 && row <= 25 && col >= 1 && col <= 80) cells_[row - 1][col - 1] = bytes[i];
      ++col;
    }
  }
  // Columns `from` to `to` of `row`.
  std::string Cells(int row, int from, int to) const {
    // Both ends are 1-based and inclusive: 10 to 70 gives 61 cells.
    return std::string(cells_[row - 1].begin() + from - 1, cells_[row - 1].begin() + to);
  }

 private:
  std::array<std::array<char, 80>, 25> cells_;
};

std::string Times(int n, unsigned char c) { return std::string(size_t(n), char(c)); }

class BoxItTest : public ::testing::Test {
 protected:
  BoxItTest() { t.MakeRemoteAnsiCaller(); }
  // The chat's banner box with a title and an optional shadow and fill.
  void Box(int16_t left, int16_t right, std::string& title, int16_t shadow = 8, int16_t style = 2,
           int16_t fillFore = 0, int16_t fillBack = 0, int16_t fillChar = 32) {
    // The default shadow of 8 lies outside 0 to 7 and so means none.
    BoxIt(t.door, 12, left, 16, right, style, 4, 0, fillFore, fillBack, fillChar, shadow, title, 15,
          1);
  }
  TestDoor t;
};

TEST_F(BoxItTest, TitledTopRowIs61Wide) {
  std::string title = "Hi";
  Box(10, 70, title);
  EXPECT_EQ(title, "Hi");
  CallerGrid grid(t.channel.TakeSent());
  // The inner width is 70 - 10 - 1 = 59. " Hi " takes 4 and leaves 55, so the left run is 55 / 2 -
  // 1 = 26 and the right one gets the odd cell, 27.
  EXPECT_EQ(grid.Cells(12, 9, 71), "." + ("\xC9" + Times(26, 0xCD) + "\xB5") + " Hi " +
                                       ("\xC6" + Times(27, 0xCD) + "\xBB") + ".");
  EXPECT_EQ(grid.Cells(13, 10, 10), "\xBA");
  EXPECT_EQ(grid.Cells(13, 70, 70), "\xBA");
  EXPECT_EQ(grid.Cells(16, 10, 70), "\xC8" + Times(59, 0xCD) + "\xBC");
}

TEST_F(BoxItTest, TitlePiecesInTheirColours) {
  std::string title = "Hi";
  Box(10, 70, title);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("\x1b[12;10f\x1b[0;31;40m\xC9"), std::string::npos);
  // The title is printed without a position and follows the tracked cursor: corner at 10, 26
  // lines, the title's left end at 37, so the text starts at 38.
  EXPECT_NE(sent.find("\x1b[12;38f\x1b[1;37;44m Hi \x1b[0m"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[12;42f\x1b[0;31;40m\xC6"), std::string::npos);
}

TEST_F(BoxItTest, TitleOfInnerWidthLessFourStaysOneMoreDrops) {
  std::string fits(55, 'T');  // inner width 59
  Box(10, 70, fits);
  EXPECT_EQ(fits, std::string(55, 'T'));
  CallerGrid grid(t.channel.TakeSent());
  // With 55 letters and two blanks only 2 cells are spare, so both runs are empty and the title
  // ends touch the corners.
  EXPECT_EQ(grid.Cells(12, 10, 70), "\xC9\xB5 " + fits + " \xC6\xBB");

  std::string too_long(56, 'T');
  Box(10, 70, too_long);
  // BoxIt clears the caller's own string when the title does not fit.
  EXPECT_EQ(too_long, "");
  CallerGrid plain(t.channel.TakeSent());
  EXPECT_EQ(plain.Cells(12, 10, 70), "\xC9" + Times(59, 0xCD) + "\xBB");
}

TEST_F(BoxItTest, StylesPickTheirFrames) {
  struct Case {
    int16_t style;
    std::string top;
  } cases[] = {{1, "\xDA\xC4\xC4\xBF"},
               {2, "\xC9\xCD\xCD\xBB"},
               {3, "\xD6\xC4\xC4\xB7"},
               {4, "\xD5\xCD\xCD\xB8"},
               {0, "    "},
               {5, "    "}};
  for (const auto& c : cases) {
    std::string title;
    BoxIt(t.door, 2, 5, 4, 8, c.style, 4, 0, 0, 0, 32, 8, title, 0, 0);
    const std::string sent = t.channel.TakeSent();
    EXPECT_EQ(CallerGrid(sent).Cells(2, 5, 8), c.top) << c.style;
    // Even the blank frame is drawn in the frame colours.
    EXPECT_EQ(sent.substr(0, 16), "\x1b[2;5f\x1b[0;31;40m") << c.style;
  }
}

TEST_F(BoxItTest, NoFillLeavesTheInteriorAlone) {
  std::string title;
  // A fill character alone does not fill: both fill colours are 0, so BoxIt skips the interior.
  Box(10, 70, title, 8, 2, 0, 0, 176);
  CallerGrid grid(t.channel.TakeSent());
  EXPECT_EQ(grid.Cells(13, 11, 69), Times(59, '.'));
}

TEST_F(BoxItTest, FillWritesTheInteriorAndLeavesItsColour) {
  std::string title;
  Box(10, 70, title, 8, 2, 14, 1, 176);
  CallerGrid grid(t.channel.TakeSent());
  EXPECT_EQ(grid.Cells(14, 10, 70), "\xBA" + Times(59, 176) + "\xBA");
  // ColorPrint leaves the local colour at 15 on 0, so BoxIt has to set the fill's colour after its
  // last piece.
  EXPECT_EQ(t.door.local.attr(), 0x1E);
}

TEST_F(BoxItTest, NoShadowFrom8) {
  std::string title;
  Box(10, 70, title, 8);
  CallerGrid grid(t.channel.TakeSent());
  EXPECT_EQ(grid.Cells(13, 71, 72), "..");
  EXPECT_EQ(grid.Cells(17, 12, 72), Times(61, '.'));
}

TEST_F(BoxItTest, ShadowKeepsTheTextUnderItDarkened) {
  // These go to the local screen only; the caller first gets them when the shadow repeats the
  // cells. Foreground 15 less 8 gives the dim 7 expected below.
  t.door.local.Put(13, 71, 'X', 0x0F);
  t.door.local.Put(13, 72, 'Y', 0x0F);
  std::string title;
  Box(10, 70, title, 1);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("\x1b[13;71f\x1b[0;37;44mXY\x1b[0m"), std::string::npos);
  CallerGrid grid(sent);
  EXPECT_EQ(grid.Cells(16, 71, 72), "  ");
  // The bottom shadow runs from left + 2 = 12 to right + 2 = 72, which is 61 cells.
  EXPECT_EQ(grid.Cells(17, 11, 73), "." + Times(61, ' ') + ".");
  EXPECT_EQ(grid.Cells(12, 71, 72), "..");  // no shadow beside the top row
}

TEST_F(BoxItTest, BoxEndingAtColumn79HasAOneCellRightShadow) {
  std::string title;
  Box(20, 79, title, 0);
  const std::string sent = t.channel.TakeSent();
  // The shadow would cover columns 80 and 81 and is cut at 80. A foreground that falls below 1
  // after subtracting 8 becomes 8, hence the bright black.
  EXPECT_NE(sent.find("\x1b[13;80f\x1b[1;30;40m \x1b[0m"), std::string::npos);
  EXPECT_EQ(sent.find(";81f"), std::string::npos);
  CallerGrid grid(sent);
  EXPECT_EQ(grid.Cells(17, 21, 80), "." + Times(59, ' '));
}

TEST_F(BoxItTest, ShadowNeverLeavesTheSessionWindow) {
  std::string title;
  BoxIt(t.door, 20, 10, 23, 30, 1, 7, 0, 0, 0, 32, 0, title, 0, 0);
  CallerGrid grid(t.channel.TakeSent());
  // Row 24 is not the caller's; the bottom frame on row 23 is not overdrawn.
  EXPECT_EQ(grid.Cells(23, 10, 30), "\xC0" + Times(19, 0xC4) + "\xD9");
  // The right-hand shadow still reaches row 23; only the one below the box is left out.
  EXPECT_EQ(grid.Cells(23, 31, 32), "  ");
}

TEST_F(BoxItTest, PlainCallerGetsTheRowsAsLinesAndTheLocalScreenTheBox) {
  t.door.session.AnsiOn = 0;
  std::string title = "Hi";
  BoxIt(t.door, 2, 5, 5, 12, 1, 4, 0, 0, 0, 32, 0, title, 15, 1);
  // The inner width is 6, so a title may have at most 2 letters and "Hi" just fits. The indent is
  // left - 1 = 4 blanks.
  EXPECT_EQ(t.channel.TakeSent(),
            "    \xDA\xB4 Hi \xC3\xBF\r\n"
            "    \xB3      \xB3\r\n"
            "    \xB3      \xB3\r\n"
            "    \xC0" +
                Times(6, 0xC4) + "\xD9\r\n");
  EXPECT_EQ(t.door.local.RowText(2).substr(4, 8), "\xDA\xB4 Hi \xC3\xBF");
  EXPECT_EQ(t.door.local.RowText(5).substr(4, 8), "\xC0" + Times(6, 0xC4) + "\xD9");
  // BoxIt sets LocalMode to 1 while it draws the local box and must put it back.
  EXPECT_EQ(t.door.session.LocalMode, 0);
}

}  // namespace
}  // namespace gabline
