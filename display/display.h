// The colour markup writer behind every visible text: interprets the markup
// of a line, sends the result to the caller (ANSI or plain) and writes the
// same characters to the local screen, keeping the door's cursor model
// (door.screen.CursorRow 1-23, CursorCol 1-80, or 81 after a row filled to
// column 80).
//
// The markup: seven marker characters each stand for a colour, and a
// marker, some text and the same marker again form a span shown in that
// colour: "~" 9 light blue, "`" 10 light green, "@" 11 light cyan, "^" 12
// light red, "|" 13 light magenta, "{" 14 yellow, "}" 15 bright white. A
// "*" right before the opening marker dims the span (the colour minus 8), a
// "%" makes it blink, "%*" or "*%" both. Markers and prefixes are never
// shown; a marker without a second one later in the text is an ordinary
// character, and so is a "*" or "%" not right before a span.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/door.h"

namespace gabline {

// The characters a line of markup shows, without its markers and prefixes:
// for the places that show a line without the colour writer (the sysop's
// view of the room's recent lines).
std::string MarkupShownText(std::string_view text);

// The ANSI sequences for a colour pair: foreSeq (with ESC) and backSeq.
// With ColorOn 0 always bright white on black.
void AnsiColor(const Door& door, int16_t fore, int16_t back, std::string& foreSeq,
               std::string& backSeq);

// The tracked CursorCol after a text that filled its row to the last
// column: the next text starts on the next row.
inline constexpr int16_t kPastLastColumn = 81;

// The last column a text for this caller may use: 80 on an ANSI screen,
// where every text is placed explicitly and a row filled to column 80 is
// followed by a placement, never by the terminal's own wrap (some terminals
// hold a pending wrap there, some wrap at once); 79 on a plain one, which
// gets no placement at all, so that no line ever reaches column 80.
int16_t LastColumn(const Door& door);
// True when the last text filled its row up to the last column (CursorCol
// is past it: 81 on an ANSI screen, 80 on a plain one).
bool RowFull(const Door& door);

// Ends `count` lines on both ends, keeping CursorRow within 1-23; CursorCol
// becomes 1. At the bottom an ANSI caller's screen is scrolled by one line
// from its own bottom row (unless the last key was a lone Enter, whose own
// line end did it); a plain-text caller's scrolls with the line end. After a
// row filled to column 80 the cursor is placed on the next row instead of a
// line end. Below 1 does nothing.
void NewLines(Door& door, int16_t count);

// How ColorPrint shows a text. Every switch is 0 and the colours 15 on 0
// unless given: ColorPrint(door, text, {.fore = 14, .newLine = 1,
// .markup = 1}). Values are 16-bit in the door's design; wider ones are cut
// to 16 bits.
struct ColorPrintOptions {
  int fore = 15;     // base colour 0-15
  int back = 0;      // background 0-7
  int blink = 0;     // nonzero: the whole text blinks
  int beep = 0;      // nonzero: a BEL follows the text, on the caller's side only
  int row = 0;       // nonzero: CursorRow is set to it first; 0: the tracked row
  int col = 0;       // nonzero: CursorCol is set to it first (at most 80); 0: the tracked column
  int newLine = 0;   // nonzero: NewLines(1) after the text
  int center = 0;    // exactly 1: the column centres the visible text on 80 columns
  int caseMode = 0;  // 1: upper-cased first (a-z only); -1: lower-cased (A-Z only)
  int markup = 0;    // nonzero: the markup is interpreted (unless NoMarkupOnce)
};

// Shows `text` on both ends as `options` say: the cursor placed (ANSI
// callers get the position and the colours; a caller without ANSI the plain
// visible text only), the text sent unless the session is local, the same
// bytes written to the local screen. No text runs past the row's last
// column (LastColumn): one that fits on a row but not in the rest of this
// one starts on the next row, a longer one fills this row and goes on over
// as many rows as it needs, each row placed explicitly. Afterwards the
// cursor model stands after the text (CursorCol past the last column when
// it filled its row), so a next call with row and col 0 continues after it;
// NoMarkupOnce is cleared; `text` holds the case-converted text.
void ColorPrint(Door& door, std::string& text, const ColorPrintOptions& options = {});

// The same for a text that need not come back.
inline void ColorPrint(Door& door, const std::string& text, const ColorPrintOptions& options = {}) {
  std::string copy = text;
  ColorPrint(door, copy, options);
}

// Where MoveCursor places the cursor (0 keeps the tracked row or column),
// and the colour pair the caller's side is sent with the position.
struct CursorPlace {
  int row = 0;
  int col = 0;
  int fore = 15;
  int back = 0;
};

// Places the cursor on both ends without showing anything: ColorPrint of an
// empty text.
inline void MoveCursor(Door& door, const CursorPlace& place) {
  ColorPrint(door, std::string(),
             {.fore = place.fore, .back = place.back, .row = place.row, .col = place.col});
}

}  // namespace gabline
