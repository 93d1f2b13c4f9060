/*
 * Checks clearing the screen, erasing to the end of a line and saving the local screen. Three
 * things are compared: the bytes sent to the caller, the cursor the door tracks in door.screen,
 * and the cells and cursor of the local screen. They can differ, since a plain caller or a local
 * session gets other output than an ANSI caller.
 */
#include "display/clear_screen.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

class ClearScreenTest : public ::testing::Test {
 protected:
  ClearScreenTest() {
    t.MakeRemoteAnsiCaller();
    // A place away from home, so that a test sees both a cursor that moved and one that had to
    // stay.
    t.door.screen.CursorRow = 9;
    t.door.screen.CursorCol = 33;
  }
  TestDoor t;
};

TEST_F(ClearScreenTest, FoldsTheBackgroundAndStoresItBack) {
  // 8 to 31 fold by the remainder of 8 (20 becomes 4), 32 and up become 0, and a negative value is
  // stored back unchanged but sent as black. The codes follow ANSI's colour order, not the PC's:
  // blue 1 is sent as 44, red 4 as 41.
  struct Case {
    int16_t back, folded;
    const char* sent;
  } cases[] = {
      {0, 0, "\x1b[1;37;40m\x1b[2J\x1b[H"},  {9, 1, "\x1b[1;37;44m\x1b[2J\x1b[H"},
      {20, 4, "\x1b[1;37;41m\x1b[2J\x1b[H"}, {31, 7, "\x1b[1;37;47m\x1b[2J\x1b[H"},
      {40, 0, "\x1b[1;37;40m\x1b[2J\x1b[H"}, {-3, -3, "\x1b[1;37;40m\x1b[2J\x1b[H"},
  };
  for (const auto& c : cases) {
    int16_t back = c.back;
    ClearScreen(t.door, back);
    EXPECT_EQ(back, c.folded) << c.back;
    EXPECT_EQ(t.channel.TakeSent(), c.sent) << c.back;
    EXPECT_EQ(t.door.screen.CursorRow, 1);
    EXPECT_EQ(t.door.screen.CursorCol, 1);
  }
}

TEST_F(ClearScreenTest, PlainCallerGetsOneFormFeedInColumn1) {
  t.door.session.AnsiOn = 0;
  ClearScreen(t.door);
  EXPECT_EQ(t.channel.TakeSent(), "\r\f");
}

TEST_F(ClearScreenTest, LocalSessionSendsNothing) {
  t.door.session.LocalMode = 1;
  ClearScreen(t.door);
  EXPECT_EQ(t.channel.sent, "");
}

TEST_F(ClearScreenTest, ClearsTheLocalWindowAndRedrawsTheStatusRows) {
  t.door.local.Write("\x1b[5;5Hsomething");
  ClearScreen(t.door);
  EXPECT_EQ(t.door.local.RowText(5), std::string(80, ' '));
  EXPECT_EQ(t.door.local.At(24, 1).ch, '5');  // the status rows came back
  // The status rows are drawn after the clearing, yet the cursor must end at home.
  EXPECT_EQ(t.door.local.row(), 1);
  EXPECT_EQ(t.door.local.col(), 1);
}

// Takes over the remote ANSI caller and the cursor at 9,33 under a suite name of its own.
class ClrEolTest : public ClearScreenTest {};

TEST_F(ClrEolTest, OutOfRangeDoesNothing) {
  // The values just outside rows 1 to 23 and columns 1 to 80.
  for (auto [row, col] : {std::pair<int16_t, int16_t>{24, 1}, {0, 1}, {5, 81}, {5, 0}}) {
    ClrEol(t.door, row, col, 0);
    EXPECT_EQ(t.channel.sent, "");
    EXPECT_EQ(t.door.screen.CursorRow, 9);
    EXPECT_EQ(t.door.screen.CursorCol, 33);
  }
}

TEST_F(ClrEolTest, RemoteAnsiPlacesErasesAndMovesTheTrackedCursor) {
  // The colour is set before the erase, so the erased cells can take the blue background; then the
  // cursor is placed again at the starting column.
  ClrEol(t.door, 5, 10, 1);
  EXPECT_EQ(t.channel.TakeSent(),
            "\x1b[5;10f\x1b[0;30;40m\x1b[0m"
            "\x1b[1;37;44m\x1b[0K"
            "\x1b[5;10f\x1b[0;30;40m\x1b[0m");
  EXPECT_EQ(t.door.screen.CursorRow, 5);
  EXPECT_EQ(t.door.screen.CursorCol, 10);
}

TEST_F(ClrEolTest, PlainCallerGetsNothingButTheLocalLineIsErased) {
  t.door.session.AnsiOn = 0;
  t.door.local.GotoXY(5, 1);
  t.door.local.Write("some text on the row");
  ClrEol(t.door, 5, 10, 0);
  EXPECT_EQ(t.channel.TakeSent(), "");
  // Columns 1 to 9 keep "some text"; from column 10 on the row is blank.
  EXPECT_EQ(t.door.local.RowText(5).substr(0, 12), "some text   ");
}

TEST_F(ClrEolTest, LocalSessionKeepsTheTrackedCursor) {
  t.door.session.LocalMode = 1;
  t.door.local.Write("\x1b[5;1Hxxxxxxxxxxxxxxxxxxxx");
  ClrEol(t.door, 5, 10, 0);
  EXPECT_EQ(t.channel.sent, "");
  EXPECT_EQ(t.door.screen.CursorRow, 9);
  EXPECT_EQ(t.door.screen.CursorCol, 33);
  EXPECT_EQ(t.door.local.RowText(5), std::string(9, 'x') + std::string(71, ' '));
  // The local cursor goes back to the tracked position, not to the erased row.
  EXPECT_EQ(t.door.local.row(), 9);
  EXPECT_EQ(t.door.local.col(), 33);
}

TEST_F(ClrEolTest, Row23DoesNotScrollTheLocalScreen) {
  // Row 23 is the last above the status rows: if erasing it scrolled the window, this line would
  // be lost from row 1.
  t.door.local.Write("\x1b[1;1Htop line");
  ClrEol(t.door, 23, 1, 0);
  EXPECT_EQ(t.door.local.RowText(1).substr(0, 8), "top line");
}

TEST(ScrSaveTest, CopiesCellsInRowOrder) {
  TestDoor t;
  t.door.local.Put(1, 1, 'A', 0x1F);
  t.door.local.Put(2, 3, 'B', 0x4E);
  t.door.local.Put(25, 80, 'Z', 0x70);
  ScreenBuffer buffer{};
  ScrSave(t.door, buffer, 0, 1);
  // Each entry has the character in the low byte and the attribute in the high byte. The index is
  // (row - 1) * 80 + (col - 1): row 2, column 3 gives 82, and row 25, column 80 gives 1999.
  EXPECT_EQ(buffer[0], 'A' | 0x1F00);
  EXPECT_EQ(buffer[82], 'B' | 0x4E00);
  EXPECT_EQ(buffer[1999], 'Z' | 0x7000);
}

}  // namespace
}  // namespace gabline
