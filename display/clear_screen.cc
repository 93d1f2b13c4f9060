#include "display/clear_screen.h"

#include "display/caller_batch.h"
#include "display/display.h"
#include "display/status_line.h"

namespace gabline {

void ClearScreen(Door& door, int16_t& back) {
  door.screen.CursorRow = 1;
  door.screen.CursorCol = 1;

  // Backgrounds are 0-7: a foreground-range colour folds onto its dim half,
  // anything larger becomes black. Negative values stay (AnsiColor shows
  // them black).
  if (back >= 32) {
    back = 0;
  } else if (back >= 8) {
    back = int16_t(back % 8);
  }

  std::string fore_seq, back_seq;
  AnsiColor(door, 15, back, fore_seq, back_seq);
  // The erase homes the cursor on a PC console but not on most terminals
  // (xterm, pyte and many telnet clients leave it where it was), and screen
  // files and art are streamed from wherever the cursor stands: home it.
  const std::string clear = fore_seq + back_seq + "\x1b[2J\x1b[H";

  // A plain terminal takes the form feed as a new page, or only as a line
  // feed: the CR before it starts the next text in column 1 either way, where
  // the cursor model has it (so its lines never reach column 80).
  if (door.session.LocalMode == 0) SendCallerText(door, door.session.AnsiOn == -1 ? clear : "\r\f");

  // The local model always follows the session, shown or not.
  door.local.GotoXY(1, 1);
  if (door.session.AnsiOn == -1) {
    door.local.Write(clear + "\r\n");
  } else {
    const bool plain_back = door.session.ColorOn == 0 || back < 0 || back > 7;
    door.local.SetColor(15, plain_back ? 0 : back);
    door.local.ClearWindow();
  }
  StatusLine(door);
}

}  // namespace gabline
