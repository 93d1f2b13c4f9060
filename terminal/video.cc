#include "terminal/video.h"

#include "terminal/font8x8.h"

namespace gabline {

void BigText(LocalScreen& screen, const std::string& text, const std::string& fill, int row,
             int col, int attribute) {
  const uint8_t ink = fill.empty() ? 219 : uint8_t(fill[0]);
  const uint8_t attr = uint8_t(attribute);
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t ch = uint8_t(text[i]);
    if (ch >= 128) continue;  // the font has codes 0-127 only: the block stays as it is
    int left = col + int(i) * 8;
    for (int y = 0; y < 8; ++y) {
      uint8_t bits = kFont8x8[ch][y];
      for (int x = 0; x < 8; ++x) {
        // Put ignores cells off the screen, so a long text is clipped.
        if (bits & (0x80 >> x)) screen.Put(row + y, left + x, ink, attr);
      }
    }
  }
}

int ColorToAttr(int fore, int back) { return (fore & 16) * 8 + (back & 15) * 16 + (fore & 15); }

void AttrToColor(int attribute, int& fore, int& back) {
  fore = (attribute & 15) + ((attribute & 128) ? 16 : 0);
  back = (attribute / 16) & 7;
}

void LocalBackspace(LocalScreen& screen, int& row, int& col) {
  row = screen.row();
  col = screen.col();
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = kScreenCols;
  }
  // The blank goes out as teletype output would put it: in the current
  // attribute, with the cursor one cell on afterwards (at column 80 that is
  // the start of the next row, where the backspace began).
  screen.Put(row, col, ' ', screen.attr());
  if (col < kScreenCols) {
    screen.GotoXY(row, col + 1);
  } else {
    screen.GotoXY(row + 1, 1);
  }
}

void ScreenCopy(const LocalScreen& screen, ScreenBuffer& destination, int page, int noSnowCheck) {
  // One model screen: the page and the snow check of a real adapter do not apply.
  screen.CopyTo(destination);
}

void DosVersion(int& major, int& minor) {
  major = 6;
  minor = 22;
}

}  // namespace gabline
