#include "sys/terminal_console.h"

#include <gtest/gtest.h>

#include <set>

namespace gabline {
namespace {

TEST(TerminalStyle, PcColoursInCursesOrder) {
  // PC blue 1 is curses blue 4, PC red 4 is curses red 1, brown is yellow.
  int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(CursesColorOfPc(pc), expected[pc]) << pc;
}

TEST(TerminalStyle, BrightAndBlink) {
  // Blinking bright white on red.
  EXPECT_EQ(StyleOfAttr(207, true), (TerminalStyle{15, 1, false, true}));
  EXPECT_EQ(StyleOfAttr(207, false), (TerminalStyle{7, 1, true, true}));
  EXPECT_EQ(StyleOfAttr(0x07, true), (TerminalStyle{7, 0, false, false}));
  EXPECT_EQ(StyleOfAttr(0x1E, true), (TerminalStyle{11, 4, false, false}));  // yellow on blue
  EXPECT_EQ(StyleOfAttr(0x1E, false), (TerminalStyle{3, 4, true, false}));
}

TEST(TerminalStyle, PairsAreDistinctAndGreyOnBlackIsZero) {
  for (bool sixteen : {false, true}) {
    std::set<int> pairs;
    for (int a = 0; a < 128; ++a) {
      TerminalStyle s = StyleOfAttr(uint8_t(a), sixteen);
      int p = PairNumberOf(s, sixteen);
      EXPECT_GE(p, 0);
      EXPECT_LT(p, sixteen ? 128 : 64);
      pairs.insert(p);
    }
    EXPECT_EQ(pairs.size(), sixteen ? 128u : 64u);
    EXPECT_EQ(PairNumberOf(StyleOfAttr(0x07, sixteen), sixteen), 0);
  }
}

TEST(ChangedRuns, OnlyWhatChanged) {
  ScreenBuffer shown{}, model{};
  EXPECT_TRUE(ChangedRuns(shown, model).empty());
  model[0] = 1;                           // (1,1)
  model[85] = model[86] = model[87] = 9;  // (2,6)-(2,8)
  model[159] = 3;                         // (2,80): a run ends with its row
  model[160] = 3;                         // (3,1): a new row is a new run
  model[1999] = 4;                        // (25,80)
  auto runs = ChangedRuns(shown, model);
  std::vector<CellRun> expected = {{1, 1, 1}, {2, 6, 3}, {2, 80, 1}, {3, 1, 1}, {25, 80, 1}};
  EXPECT_EQ(runs, expected);
}

TEST(ScreenAsText, TheSessionWindowsTextRowsInUtf8) {
  LocalScreen screen;
  screen.GotoXY(3, 1);
  screen.Write("Thank you \x82");
  screen.GotoXY(5, 4);
  screen.Write("\xb3 Returning you to DOS   ");
  screen.SetWindow(1, 25);
  screen.GotoXY(24, 1);
  screen.Write("status row");  // the sysop's status rows are not the session's
  ScreenBuffer model;
  screen.CopyTo(model);
  EXPECT_EQ(ScreenAsText(model), "Thank you \u00e9\r\n\r\n   \u2502 Returning you to DOS\r\n");
  EXPECT_EQ(ScreenAsText(ScreenBuffer{}), "");
}

}  // namespace
}  // namespace gabline
