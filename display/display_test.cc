/*
 * Checks the colour writer byte by byte: a test sets the session and cursor state, calls
 * ColorPrint, NewLines or AnsiColor, and compares what the caller's channel received, the tracked
 * cursor or the local screen model with expected values. The expected strings are put together
 * from small sequence helpers, so a change in the order of placement, colours, resets and line
 * ends shows up as a failure. ColorPrint keeps its position in door.screen between calls, so the
 * order of calls within a test matters; several tests print one text only to set up the state for
 * the next, and take its output from the channel before checking.
 */
#include "display/display.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

// Colour sequences as the caller receives them.
const std::string R = "\x1b[0m";
// Builds foreground and background as one sequence, as the two halves from AnsiColor join up: S(1,
// 4) is ESC "[1;34;40m". Passing 5 as fore_attr gives the blinking form, because AppendColorSeq
// overwrites exactly that digit.
std::string S(int fore_attr, int fore, int back = 0) {
  return "\x1b[" + std::to_string(fore_attr) + ";3" + std::to_string(fore) + ";4" +
         std::to_string(back) + "m";
}
const std::string S7 = S(0, 7);   // light grey
const std::string S9 = S(1, 4);   // light blue
const std::string S1 = S(0, 4);   // blue
const std::string S14 = S(1, 3);  // yellow
const std::string S15 = S(1, 7);  // bright white

// GoogleTest builds a new fixture for each test, so switches such as AnsiOn or NoMarkupOnce set in
// one test do not reach the next.
class ColorPrintTest : public ::testing::Test {
 protected:
  ColorPrintTest() { t.MakeRemoteAnsiCaller(); }
  // Prints at row 1, column 1 with markup and returns what the caller got.
  std::string Print(const std::string& text, int16_t fore = 7, int16_t blink = 0,
                    int16_t markup = 1) {
    // The explicit row and column make the result independent of where an earlier call left the
    // cursor, so a test can call this repeatedly and expect the same placement.
    ColorPrint(t.door, text, {.fore = fore, .blink = blink, .row = 1, .col = 1, .markup = markup});
    return t.channel.TakeSent();
  }
  TestDoor t;
};

// The bright span colour 15 is sent twice, first bold and then blinking, since one sequence would
// replace the bold digit with the blink digit. The visible pieces are 8, 5 and 14 characters, 27
// in all, so the cursor goes from column 1 to 28.
TEST_F(ColorPrintTest, WorkedExamplePressEnter) {
  ColorPrint(t.door, " Press (%}ENTER}) to Continue ",
             {.fore = 7, .row = 12, .col = 1, .markup = 1});
  EXPECT_EQ(t.channel.TakeSent(),
            "\x1b[12;1f"
            "\x1b[0;37;40m Press ("
            "\x1b[0m"
            "\x1b[1;37;40m\x1b[5;37;40mENTER"
            "\x1b[0m"
            "\x1b[0;37;40m) to Continue "
            "\x1b[0m");
  EXPECT_EQ(t.door.screen.CursorRow, 12);
  EXPECT_EQ(t.door.screen.CursorCol, 28);
}

// One line of markup and the exact bytes it must become. The visible count is kept separately
// because the cursor may advance only by characters shown, not by markers, prefixes or escape
// sequences.
struct MarkupCase {
  const char* name;
  std::string text;
  int16_t fore;
  int16_t blink;
  std::string body;  // what follows the cursor placement, before the final reset
  int visible;
};

TEST_F(ColorPrintTest, MarkupCases) {
  // A dimmed blinking "~" is 9 - 8 = 1, a dim colour, so it gets one blinking sequence where a
  // bright one gets two. In "**~b~" only the star touching the marker is a prefix. In "~a{b{c~"
  // the closing "{" returns to the base colour and not to the enclosing span's, so "c" is light
  // grey. Spans that touch still each close with a reset and the base colour, which is why S7
  // stands directly before the next R.
  const MarkupCase cases[] = {
      {"plain", "hello", 7, 0, S7 + "hello", 5},
      {"span", "a~b~c", 7, 0, S7 + "a" + R + S9 + "b" + R + S7 + "c", 3},
      {"dim", "*~b~", 7, 0, S7 + R + S1 + "b" + R + S7, 1},
      {"blink", "%~b~", 7, 0, S7 + R + S9 + S(5, 4) + "b" + R + S7, 1},
      {"dim blink %*", "%*~b~", 7, 0, S7 + R + S(5, 4) + "b" + R + S7, 1},
      {"dim blink *%", "*%~b~", 7, 0, S7 + R + S(5, 4) + "b" + R + S7, 1},
      {"double star keeps one", "**~b~", 7, 0, S7 + "*" + R + S1 + "b" + R + S7, 2},
      {"prompt", "Command ~[~}?}~]~: ", 7, 0,
       S7 + "Command " + R + S9 + "[" + R + S7 + R + S15 + "?" + R + S7 + R + S9 + "]" + R + S7 +
           ": ",
       13},
      {"nested ends in base colour", "~a{b{c~", 7, 0,
       S7 + R + S9 + "a" + R + S14 + "b" + R + S7 + "c" + R + S7, 3},
      {"unpaired marker", "a~b", 7, 0, S7 + "a~b", 3},
      {"different markers do not pair", "{b}", 7, 0, S7 + "{b}", 3},
      {"prefix before a letter", "50% *off", 7, 0, S7 + "50% *off", 8},
      {"all seven markers", "~1~`2`@3@^4^|5|{6{}7}", 7, 0,
       S7 + R + S9 + "1" + R + S7 + R + S(1, 2) + "2" + R + S7 + R + S(1, 6) + "3" + R + S7 + R +
           S(1, 1) + "4" + R + S7 + R + S(1, 5) + "5" + R + S7 + R + S14 + "6" + R + S7 + R + S15 +
           "7" + R + S7,
       7},
      {"blink bright doubles", "x", 14, 1, S14 + S(5, 3) + "x", 1},
      {"blink dim one sequence", "x", 6, 1, S(5, 3) + "x", 1},
      {"blink base resumes blinking", "~a~b", 14, 1,
       S14 + S(5, 3) + R + S9 + "a" + R + S14 + S(5, 3) + "b", 2},
      {"public header", "}[} ~Node~  @ 5@}]} |Bob| : ", 7, 0,
       S7 + R + S15 + "[" + R + S7 + " " + R + S9 + "Node" + R + S7 + "  " + R + S(1, 6) + " 5" +
           R + S7 + R + S15 + "]" + R + S7 + " " + R + S(1, 5) + "Bob" + R + S7 + " : ",
       18},
  };
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The placement in front and the reset at the end come from ShowPiece and are the same for
    // these one-row texts, so the table leaves them out.
    EXPECT_EQ(Print(c.text, c.fore, c.blink), "\x1b[1;1f" + c.body + R);
    EXPECT_EQ(t.door.screen.CursorCol, 1 + c.visible);
  }
}

TEST_F(ColorPrintTest, MarkupOffShowsMarkers) {
  EXPECT_EQ(Print("~a~", 7, 0, 0), "\x1b[1;1f" + S7 + "~a~" + R);
}

// The flag wins over markup = 1 and is cleared at the end of ColorPrint, so only the second call
// turns the same text into a span.
TEST_F(ColorPrintTest, NoMarkupOnceLastsOneCall) {
  t.door.screen.NoMarkupOnce = 1;
  EXPECT_EQ(Print("~a~"), "\x1b[1;1f" + S7 + "~a~" + R);
  EXPECT_EQ(t.door.screen.NoMarkupOnce, 0);
  EXPECT_EQ(Print("~a~"), "\x1b[1;1f" + S7 + R + S9 + "a" + R + S7 + R);
}

// The markup is still interpreted, so markers and prefixes vanish, but ShowPiece then sends only
// the visible text: no placement, colours or final reset.
TEST_F(ColorPrintTest, WithoutAnsiOnlyVisibleCharacters) {
  t.door.session.AnsiOn = 0;
  EXPECT_EQ(Print("Command ~[~}?}~]~: "), "Command [?]: ");
  t.door.session.ColorOn = 0;
  EXPECT_EQ(Print("%~x~"), "x");
}

// With ColorOn 0 ShowPiece takes the visible text instead of the working bytes, which drops the
// sequences between the spans as well. Placement and final reset depend on AnsiOn alone and stay.
TEST_F(ColorPrintTest, AnsiWithoutColourSendsPlacementTextReset) {
  t.door.session.ColorOn = 0;
  EXPECT_EQ(Print("Command ~[~}?}~]~: "), "\x1b[1;1fCommand [?]: \x1b[0m");
}

TEST_F(ColorPrintTest, PlacementClampingAndCentring) {
  struct Case {
    const char* name;
    std::string text;
    int16_t row, col, center;
    int16_t tracked_row, tracked_col;
    std::string placement;
  };
  // Centring puts the text at (80 - length) / 2 in whole numbers: 10 characters give 35, the 3
  // shown of "~abc~" give 38, and 77 give 3 / 2 = 1. With 79 the remainder is 1 and column 1 is
  // taken directly, as the division would give 0. Centring overrides the given column 9; 81
  // characters are too long for it, so column 9 stands.
  const Case cases[] = {
      {"row 24 is row 23", "x", 24, 5, 0, 1, 1, "\x1b[23;5f"},
      {"row 25 is row 23", "x", 25, 5, 0, 1, 1, "\x1b[23;5f"},
      {"col 81 is col 80", "x", 3, 81, 0, 1, 1, "\x1b[3;80f"},
      {"zeros continue", "x", 0, 0, 0, 7, 33, "\x1b[7;33f"},
      {"ten characters centre at 35", "0123456789", 2, 0, 1, 2, 1, "\x1b[2;35f"},
      {"empty centres at 40", "", 2, 0, 1, 2, 1, "\x1b[2;40f"},
      {"markup does not count", "~abc~", 2, 0, 1, 2, 1, "\x1b[2;38f"},
      {"77 characters at column 1", std::string(77, 'a'), 2, 9, 1, 2, 1, "\x1b[2;1f"},
      {"79 characters at column 1", std::string(79, 'a'), 2, 9, 1, 2, 1, "\x1b[2;1f"},
      {"81 characters not centred", std::string(81, 'a'), 2, 9, 1, 2, 1, "\x1b[2;9f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case has moved the cursor, so the tracked position is set anew; a row or column
    // of 0 in the case falls back on it.
    t.door.screen.CursorRow = c.tracked_row;
    t.door.screen.CursorCol = c.tracked_col;
    ColorPrint(t.door, c.text,
               {.fore = 7, .row = c.row, .col = c.col, .center = c.center, .markup = 1});
    // Only the start of the output is compared, so colours and any continuation on a second row
    // play no part here.
    EXPECT_EQ(t.channel.TakeSent().substr(0, c.placement.size()), c.placement);
  }
}

// No text runs past column 80 or relies on the terminal's wrap: the cursor
// model follows every continued row.
TEST_F(ColorPrintTest, ATextPastTheRowsEndGoesOnOnTheNextRow) {
  const std::string a = "a";
  auto as = [](size_t n) { return std::string(n, 'a'); };
  struct Case {
    const char* name;
    std::string text;
    int16_t col;
    std::string sent;
    int16_t row_after, col_after;
  } cases[] = {
      {"fits in the rest of the row", as(11), 70, "\x1b[5;70f" + S7 + as(11) + R, 5, 81},
      {"fits on a row but not in the rest: starts on the next", as(30), 70,
       "\r\n\x1b[6;1f" + S7 + as(30) + R, 6, 31},
      {"longer than a row: fills this one and goes on", as(100), 70,
       "\x1b[5;70f" + S7 + as(11) + R + "\x1b[6;1H\x1b[6;1f" + S7 + as(80) + R +
           "\x1b[7;1H\x1b[7;1f" + S7 + as(9) + R,
       7, 10},
  };
  // From column 70 a row has 11 columns left. Eleven characters end at 80 and leave the cursor at
  // 81 with no line end yet. Thirty would end at 99 but fit on one row, so they move down whole. A
  // hundred split into 11, 80 and 9; each continued row gets the placement from LineEnd, then
  // ShowPiece's own, then the colour again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorPrint(t.door, c.text, {.fore = 7, .row = 5, .col = c.col});
    EXPECT_EQ(t.channel.TakeSent(), c.sent);
    EXPECT_EQ(t.door.screen.CursorRow, c.row_after);
    EXPECT_EQ(t.door.screen.CursorCol, c.col_after);
  }
}

TEST_F(ColorPrintTest, AfterARowFilledToColumn80TheNextTextIsPlacedOnTheNextRow) {
  ColorPrint(t.door, std::string(10, 'a'), {.fore = 7, .row = 5, .col = 71});
  EXPECT_TRUE(RowFull(t.door));
  t.channel.TakeSent();
  ColorPrint(t.door, "x", {.fore = 7});
  // A placement, never a line end: a terminal that wraps at once (SyncTERM)
  // is on row 6 already, one that holds the wrap (xterm) still on row 5.
  EXPECT_EQ(t.channel.TakeSent(), "\x1b[6;1H\x1b[6;1f" + S7 + "x" + R);
  // The "x" left the cursor in column 2, so 79 characters end exactly in column 80 and the row
  // counts as full. NewLines must then send a placement too, not a line end.
  ColorPrint(t.door, std::string(79, 'b'), {.fore = 7});
  NewLines(t.door, 1);
  EXPECT_EQ(t.channel.TakeSent(), "\x1b[6;2f" + S7 + std::string(79, 'b') + R + "\x1b[7;1H");
  EXPECT_EQ(t.door.screen.CursorRow, 7);
  EXPECT_EQ(t.door.screen.CursorCol, 1);
}

TEST_F(ColorPrintTest, AFullRowOnRow23ScrollsOnceFromTheBottomRow) {
  const std::string scroll = "\x1b[255B\r\n\x1b[23;1H";
  ColorPrint(t.door, std::string(80, 'a'), {.fore = 7, .row = 23, .col = 1});
  // The local model holds its cursor in column 80 as the caller's screen
  // does: nothing has scrolled yet.
  EXPECT_EQ(t.door.local.RowText(23), std::string(80, 'a'));
  EXPECT_EQ(t.door.local.row(), 23);
  t.channel.TakeSent();
  ColorPrint(t.door, "next", {.fore = 7, .newLine = 1});
  // Two scrolls by different ways: the full row is left by the scroll sequence alone, while "next"
  // ends short of column 80 and so gets a plain line end followed by the scroll. The local screen
  // gets one line end for each, which is why the full row ends up on row 21.
  EXPECT_EQ(t.channel.TakeSent(), scroll + "\x1b[23;1f" + S7 + "next" + R + "\r\n" + scroll);
  EXPECT_EQ(t.door.local.RowText(21), std::string(80, 'a'));
  EXPECT_EQ(t.door.local.RowText(22).substr(0, 5), "next ");
  EXPECT_EQ(t.door.screen.CursorRow, 23);
}

TEST_F(ColorPrintTest, AContinuedRowGoesOnInTheColourInForce) {
  // A light blue span from column 72 across the row's end.
  const std::string c78(78, 'c');
  // The text shows 2 + 78 + 1 = 81 characters, one more than a row holds, so it is split instead
  // of moved down whole. Nine of the span's characters fill columns 72 to 80 and 69 go on the next
  // row, which puts "k" in column 70. ColourAt supplies the reset and span colour repeated at the
  // start of the second piece.
  ColorPrint(t.door, "ab~" + c78 + "~k", {.fore = 7, .row = 2, .col = 70, .markup = 1});
  EXPECT_EQ(t.channel.TakeSent(), "\x1b[2;70f" + S7 + "ab" + R + S9 + c78.substr(0, 9) + R +
                                      "\x1b[3;1H\x1b[3;1f" + R + S9 + c78.substr(9) + R + S7 + "k" +
                                      R);
  EXPECT_EQ(t.door.local.At(2, 80).attr, 0x09);
  EXPECT_EQ(t.door.local.At(3, 1).attr, 0x09);
  EXPECT_EQ(t.door.local.At(3, 70).attr, 0x07);
}

TEST_F(ColorPrintTest, APromptReprintedOnAFullRowIsNeverSplit) {
  const std::string prompt = "Command ~[~}?}~]~: ";  // 13 columns
  ColorPrint(t.door, prompt, {.fore = 14, .row = 23, .col = 1, .markup = 1});
  for (int k = 2; k <= 8; ++k) {
    ColorPrint(t.door, prompt, {.fore = 14, .markup = 1});
    const int16_t col = t.door.screen.CursorCol;
    // Prompts start in columns 1, 14, 27 and so on, so a cursor off this grid means one was cut.
    // The seventh would run from 79 to 91 and therefore moves to a new row, scrolling the first up
    // to row 22.
    EXPECT_EQ((col - 1) % 13, 0) << k;
  }
  // Six on the first row (to column 78), the other two on the next.
  EXPECT_EQ(t.door.local.RowText(22).substr(0, 79), [] {
    std::string six;
    for (int i = 0; i < 6; ++i) six += "Command [?]: ";
    return six + " ";
  }());
  EXPECT_EQ(t.door.local.RowText(23).substr(0, 26), "Command [?]: Command [?]: ");
  EXPECT_EQ(t.door.screen.CursorCol, 27);
}

TEST_F(ColorPrintTest, APlainLineNeverReachesColumn80) {
  t.door.session.AnsiOn = 0;
  ColorPrint(t.door, std::string(79, 'a'), {.fore = 7, .row = 5, .col = 1});
  EXPECT_TRUE(RowFull(t.door));
  ColorPrint(t.door, "b", {.fore = 7});
  // The "b" took column 1, so 78 of the 100 fit up to column 79 and 22 go on the next row. With
  // the line end before "b" and the final one, the cursor goes from row 5 to 8.
  ColorPrint(t.door, std::string(100, 'c'), {.fore = 7, .newLine = 1});
  EXPECT_EQ(t.channel.TakeSent(), std::string(79, 'a') + "\r\nb" + std::string(78, 'c') + "\r\n" +
                                      std::string(22, 'c') + "\r\n");
  EXPECT_EQ(t.door.screen.CursorRow, 8);
}

TEST_F(ColorPrintTest, FollowingCallContinuesOnTheLine) {
  ColorPrint(t.door, "~ab~", {.fore = 7, .row = 4, .col = 10, .markup = 1});
  t.channel.TakeSent();
  ColorPrint(t.door, "c", {.fore = 7, .markup = 1});
  // Two visible characters from column 10 put the next text at column 12; the markers do not
  // count.
  EXPECT_EQ(t.channel.TakeSent().substr(0, 7), "\x1b[4;12f");
}

// A named non-const string selects the overload that changes its argument; literals and const
// strings go through the copying one. Only letters are converted, so the markers survive, and a
// mode other than 1 or -1 leaves the text alone.
TEST_F(ColorPrintTest, CaseModeConvertsAndStoresBack) {
  std::string text = "Hello ~World~ 42";
  ColorPrint(t.door, text, {.fore = 7, .row = 1, .col = 1, .caseMode = 1});
  EXPECT_EQ(text, "HELLO ~WORLD~ 42");
  ColorPrint(t.door, text, {.fore = 7, .row = 1, .col = 1, .caseMode = -1});
  EXPECT_EQ(text, "hello ~world~ 42");
  ColorPrint(t.door, text, {.fore = 7, .row = 1, .col = 1, .caseMode = 2});
  EXPECT_EQ(text, "hello ~world~ 42");
}

TEST_F(ColorPrintTest, BeepGoesToTheCallerOnly) {
  ColorPrint(t.door, "x", {.fore = 7, .beep = 1, .row = 1, .col = 1});
  EXPECT_EQ(t.channel.TakeSent(), "\x1b[1;1f" + S7 + "x" + R + "\a");
}

TEST_F(ColorPrintTest, NewLineFollowsTheText) {
  ColorPrint(t.door, "x", {.fore = 7, .row = 5, .col = 10, .newLine = 1});
  EXPECT_EQ(t.channel.TakeSent(), "\x1b[5;10f" + S7 + "x" + R + "\r\n");
  EXPECT_EQ(t.door.screen.CursorRow, 6);
  EXPECT_EQ(t.door.screen.CursorCol, 1);
}

// ShowPiece checks LocalMode itself, but LineEnd hands its line end to SendCallerText without
// checking, so newLine is set here to cover that route as well.
TEST_F(ColorPrintTest, LocalSessionSendsNothing) {
  t.door.session.LocalMode = 1;
  ColorPrint(t.door, "hello",
             {.fore = 7, .beep = 1, .row = 1, .col = 1, .newLine = 1, .markup = 1});
  EXPECT_EQ(t.channel.sent, "");
}

TEST_F(ColorPrintTest, LocalScreenShowsTheTextInItsColours) {
  t.door.session.LocalScreenOn = 0;  // the model follows the session all the same
  ColorPrint(t.door, "ab~c~", {.fore = 14, .back = 1, .beep = 1, .row = 5, .col = 10, .markup = 1});
  EXPECT_EQ(t.door.local.RowText(5).substr(9, 3), "abc");
  // The attribute holds the background in the high half and the foreground in the low: 1 and 14
  // give 0x1E. A span changes only the foreground, so "c" is 0x19. Column 13 stays blank because
  // the BEL is added after the local write, and the final 0x0F is the 15 on 0 that ColorPrint
  // restores.
  EXPECT_EQ(t.door.local.At(5, 10).attr, 0x1E);
  EXPECT_EQ(t.door.local.At(5, 12).attr, 0x19);
  EXPECT_EQ(t.door.local.At(5, 13).ch, ' ');
  EXPECT_EQ(t.door.local.attr(), 0x0F);
}

TEST(AnsiColorTest, Table) {
  TestDoor t;
  t.door.session.ColorOn = -1;
  struct Case {
    int16_t fore, back;
    const char* fore_seq;
    const char* back_seq;
  } cases[] = {
      {0, 0, "\x1b[0;30;", "40m"},   {1, 4, "\x1b[0;34;", "41m"},  {6, 6, "\x1b[0;33;", "43m"},
      {7, 7, "\x1b[0;37;", "47m"},   {8, 1, "\x1b[1;30;", "44m"},  {12, 2, "\x1b[1;31;", "42m"},
      {14, 3, "\x1b[1;33;", "46m"},  {15, 5, "\x1b[1;37;", "45m"}, {16, 8, "\x1b[1;37;", "40m"},
      {-1, -1, "\x1b[1;37;", "40m"},
  };
  // Foreground 16 and -1 fall back to bright white, background 8 and -1 to black. The first half
  // carries the ESC and ends in ";", the second ends in "m", so neither is a complete sequence
  // alone.
  for (const Case& c : cases) {
    std::string f, b;
    AnsiColor(t.door, c.fore, c.back, f, b);
    EXPECT_EQ(f, c.fore_seq) << c.fore;
    EXPECT_EQ(b, c.back_seq) << c.back;
  }
  t.door.session.ColorOn = 0;
  std::string f, b;
  AnsiColor(t.door, 1, 4, f, b);
  EXPECT_EQ(f + b, "\x1b[1;37;40m");
}

// NewLines must return before its final reset of CursorCol, or a count of 0 would still move the
// cursor to column 1.
TEST(NewLinesTest, CountZeroChangesNothing) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.screen.CursorRow = 5;
  t.door.screen.CursorCol = 9;
  NewLines(t.door, 0);
  EXPECT_EQ(t.channel.sent, "");
  EXPECT_EQ(t.door.screen.CursorRow, 5);
  EXPECT_EQ(t.door.screen.CursorCol, 9);
}

TEST(NewLinesTest, StaysOnRow23AndScrollsTheCallerOnceMore) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.screen.CursorRow = 22;
  t.door.screen.CursorCol = 9;
  // The first line end only moves from row 22 to 23; the second and third start on row 23 and each
  // add a scroll.
  NewLines(t.door, 3);
  EXPECT_EQ(t.door.screen.CursorRow, 23);
  EXPECT_EQ(t.door.screen.CursorCol, 1);
  // Each line end past row 23 scrolls the caller's screen from its bottom
  // row, whatever its height, and comes back to row 23.
  const std::string scroll = "\x1b[255B\r\n\x1b[23;1H";
  EXPECT_EQ(t.channel.TakeSent(), "\r\n\r\n" + scroll + "\r\n" + scroll);

  // After a lone Enter the caller's own line end already scrolled.
  t.door.input.KeyString = "\r";
  // The lone Enter holds back the scroll for both line ends of this call, not just the first.
  NewLines(t.door, 2);
  EXPECT_EQ(t.channel.TakeSent(), "\r\n\r\n");
}

TEST(NewLinesTest, PlainCallerGetsOneLineEndPerLineAlsoPastRow23) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.session.AnsiOn = 0;
  t.door.screen.CursorRow = 23;
  NewLines(t.door, 2);
  EXPECT_EQ(t.door.screen.CursorRow, 23);
  // The line end itself scrolls a plain terminal: another would leave a
  // blank line after every line.
  EXPECT_EQ(t.channel.TakeSent(), "\r\n\r\n");
}

// Thirty line ends are more than the window has rows, so the tracked row must stop at 23 even
// though nothing is sent.
TEST(NewLinesTest, LocalSessionSendsNothing) {
  TestDoor t;
  t.door.session.LocalMode = 1;
  NewLines(t.door, 30);
  EXPECT_EQ(t.channel.sent, "");
  EXPECT_EQ(t.door.screen.CursorRow, 23);
}

}  // namespace
}  // namespace gabline
