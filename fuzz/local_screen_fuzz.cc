// The ANSI.SYS interpreter of the local screen model on any byte stream,
// written in pieces of any size (a sequence split between writes) between
// the door's own direct calls: the cursor stays on the screen, a cursor
// placed by the caller's ANSI stays inside the text window, and a saved
// screen comes back cell for cell.
#include "fuzz/fuzz_target.h"
#include "terminal/local_screen.h"

namespace gabline::fuzz {
namespace {

int LocalScreenOne(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  LocalScreen screen;
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {
        // Most of the input is text, in pieces of up to 31 bytes (the
        // length in the top five bits).
        std::string_view piece = in.Take(op >> 3);
        screen.Write(piece);
        break;
      }
      case 3: {
        const int row = in.Signed(), col = in.Signed();
        screen.GotoXY(row, col);
        break;
      }
      case 4: {
        const int top = in.Signed(), bottom = in.Signed();
        screen.SetWindow(top, bottom);
        break;
      }
      case 5: {
        ScreenBuffer saved;
        screen.CopyTo(saved);
        ScreenBuffer again;
        LocalScreen other;
        other.RestoreFrom(saved);
        other.CopyTo(again);
        Require(saved == again);
        break;
      }
      case 6: {
        const int row = in.Signed(), col = in.Signed();
        const uint8_t ch = in.Byte(), attr = in.Byte();
        screen.Put(row, col, ch, attr);
        if (row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols)
          Require(screen.At(row, col) == (Cell{ch, attr}));
        break;
      }
      case 7:
        screen.SetColor(in.Signed(), in.Signed());
        screen.ClearWindow();
        Require(screen.row() == screen.window_top() && screen.col() == 1);
        break;
    }
    Require(screen.row() >= 1 && screen.row() <= kScreenRows);
    Require(screen.col() >= 1 && screen.col() <= kScreenCols);
    Require(screen.window_top() >= 1 && screen.window_top() <= screen.window_bottom() &&
            screen.window_bottom() <= kScreenRows);
  }
  // A cursor placement from the line lands inside the window.
  screen.Write("\x1b[99;99H");
  Require(screen.row() >= screen.window_top() && screen.row() <= screen.window_bottom());
  Require(screen.col() == kScreenCols);
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(local_screen, gabline::fuzz::LocalScreenOne)
