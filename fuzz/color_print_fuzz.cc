// The colour markup writer on any text and any arguments: it must not crash,
// must keep the cursor model on the screen, and the local screen model must
// keep its cursor on the screen whatever bytes the writer sends it.
#include "display/display.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"

namespace gabline::fuzz {
namespace {

int ColorPrintOne(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzDoor fd;
  Door& door = fd.door;
  const uint8_t modes = in.Byte();
  door.session.AnsiOn = (modes & 1) ? -1 : 0;
  door.session.ColorOn = (modes & 2) ? -1 : 0;
  door.session.LocalMode = (modes & 4) ? 1 : 0;
  door.screen.NoMarkupOnce = (modes & 8) ? 1 : 0;
  door.screen.CursorRow = int16_t(in.Signed());
  door.screen.CursorCol = int16_t(in.Signed());
  const int16_t fore = int16_t(in.Signed());
  const int16_t back = int16_t(in.Signed());
  const int16_t blink = int16_t(in.Signed());
  const int16_t beep = int16_t(in.Signed());
  const int16_t row = int16_t(in.Signed());
  const int16_t col = int16_t(in.Signed());
  const int16_t newLine = int16_t(in.Signed());
  const int16_t center = int16_t(in.Signed());
  const int16_t caseMode = int16_t(in.Signed());
  const int16_t markup = int16_t(in.Signed());
  std::string text(in.Rest());
  const size_t length = text.size();

  ColorPrint(door, text,
             {.fore = fore,
              .back = back,
              .blink = blink,
              .beep = beep,
              .row = row,
              .col = col,
              .newLine = newLine,
              .center = center,
              .caseMode = caseMode,
              .markup = markup});

  // Case conversion changes letters only, never the length.
  Require(text.size() == length);
  Require(door.screen.CursorRow >= 1 && door.screen.CursorRow <= 23);
  Require(door.screen.CursorCol >= 1 && door.screen.CursorCol <= kPastLastColumn);
  Require(door.local.row() >= 1 && door.local.row() <= kScreenRows);
  Require(door.local.col() >= 1 && door.local.col() <= kScreenCols);
  // A local session sends nothing to the line.
  if (door.session.LocalMode != 0) Require(fd.channel.sent.empty());
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(color_print, gabline::fuzz::ColorPrintOne)
