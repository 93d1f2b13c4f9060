#include "display/clreol.h"

#include "display/caller_batch.h"
#include "display/display.h"

namespace gabline {

void ClrEol(Door& door, int16_t row, int16_t col, int16_t back) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;

  std::string fore_seq, back_seq;
  AnsiColor(door, 15, back, fore_seq, back_seq);
  const std::string erase = fore_seq + back_seq + "\x1b[0K";

  // No line end after the erase on the local side: in the session window a
  // line end on row 23 would scroll the local screen while the caller's
  // does not, and the cursor is placed again below anyway.
  door.local.GotoXY(row, col);
  door.local.Write(erase);

  // A plain-text caller's terminal cannot erase a line: it gets nothing.
  if (door.session.LocalMode == 0 && door.session.AnsiOn == -1) {
    MoveCursor(door, {.row = row, .col = col, .fore = 0});
    SendCallerText(door, erase);
  }

  // Back where the writer had it, a full row staying full (the placement
  // itself can only name column 80).
  const int16_t tracked_col = door.screen.CursorCol;
  MoveCursor(door, {.row = door.screen.CursorRow, .col = tracked_col, .fore = 0});
  door.screen.CursorCol = tracked_col;
  door.local.GotoXY(door.screen.CursorRow, door.screen.CursorCol);
}

}  // namespace gabline
