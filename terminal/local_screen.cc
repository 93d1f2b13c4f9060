/*
 * Turns a byte stream into changes on a grid of character cells. Write runs a three-state parser:
 * ordinary bytes go to TextByte, which moves the cursor or draws, and a completed sequence goes to
 * Csi, which moves, erases or passes colours on to Sgr. The parser state lives in members, so it
 * outlasts a call. Drawing, erasing and scrolling use the current attribute, and line feeds and
 * cursor sequences depend on the text window set beforehand.
 */
#include "terminal/local_screen.h"

#include <algorithm>

namespace gabline {
namespace {

constexpr uint8_t kEsc = 27;
// Longest parameter text kept; longer sequences are swallowed, not parsed.
constexpr size_t kMaxParams = 32;
constexpr int kMaxValues = 16;
// ANSI colour numbers (red 1, green 2, ... ) in the PC's order (blue 1).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Does no range check, so callers must pass row 1-25 and column 1-80: (1,1) gives 0, (2,1) gives
// 80 and (25,80) gives 1999.
int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

// Splits "12;;3" into values; an empty field is 0 (the callers apply
// their own defaults). Returns the number of values.
int ParseValues(const std::string& params, int* values) {
  int count = 0;
  int value = 0;
  // Tells no parameters from empty ones: "" returns 0 values, while ";" returns two zeros.
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing int, and leaves room for the callers
      // to add the value to a row or column.
      value = std::min(value * 10 + (c - '0'), 9999);
      any = true;
    } else if (c == ';') {
      if (count < kMaxValues) values[count++] = value;
      value = 0;
      any = true;
    } else {
      return -1;  // '<' '=' '>' '?' ':' mark private sequences
    }
  }
  if (any && count < kMaxValues) values[count++] = value;
  return count;
}

}  // namespace

LocalScreen::LocalScreen() {}

void LocalScreen::Write(std::string_view text) {
  for (char c : text) {
    uint8_t b = uint8_t(c);
    switch (parse_) {
      case Parse::kText:
        if (b == kEsc) {
          parse_ = Parse::kEsc;
        } else {
          TextByte(b);
        }
        break;
      case Parse::kEsc:
        if (b == '[') {
          parse_ = Parse::kCsi;
          params_.clear();
          params_bad_ = false;
        } else if (b == kEsc) {
          // A second ESC starts over; the first one is dropped.
        } else {
          // ESC without "[" means nothing to ANSI.SYS: drop the ESC only.
          parse_ = Parse::kText;
          TextByte(b);
        }
        break;
      case Parse::kCsi:
        if (b >= 0x30 && b <= 0x3F) {
          if (params_.size() < kMaxParams) {
            params_ += char(b);
          } else {
            // The bytes are still consumed up to the final byte; leaving the state here would draw
            // the rest of the sequence as text.
            params_bad_ = true;
          }
        } else if (b >= 0x20 && b <= 0x2F) {
          params_bad_ = true;  // intermediate bytes: no sequence of ours
        } else if (b >= 0x40 && b <= 0x7E) {
          parse_ = Parse::kText;
          if (!params_bad_) Csi(char(b));
        } else {
          // A control or high byte breaks the sequence off; the byte itself
          // is ordinary output.
          parse_ = Parse::kText;
          // An ESC inside a sequence abandons it and begins a new one, so it must not reach
          // TextByte, which would draw it.
          if (b == kEsc) {
            parse_ = Parse::kEsc;
          } else {
            TextByte(b);
          }
        }
        break;
    }
  }
}

void LocalScreen::TextByte(uint8_t b) {
  switch (b) {
    case '\r':
      // At column 1 nothing changes, so the generation stays put and a viewer need not redraw.
      if (col_ != 1) {
        col_ = 1;
        Touch();
      }
      break;
    case '\n':
      LineFeed();
      break;
    case 8:  // BS moves left without erasing; it stops at column 1
      if (col_ > 1) {
        --col_;
        Touch();
      }
      break;
    case 7:
      ++bells_;
      Touch();
      break;
    case '\t': {
      // Stops are at columns 1, 9, 17 and so on to 73. Column 1 goes to 9, column 9 to 17; column
      // 75 gives 81, which is past the edge and wraps to the next line.
      int next = ((col_ - 1) / 8 + 1) * 8 + 1;
      if (next > kScreenCols) {
        col_ = 1;
        LineFeed();
      } else {
        col_ = next;
      }
      Touch();
      break;
    }
    default:
      PutGlyph(b);
      break;
  }
}

void LocalScreen::PutGlyph(uint8_t ch) {
  cells_[Index(row_, col_)] = {ch, attr_};
  Touch();
  if (col_ < kScreenCols) {
    ++col_;
  } else {
    // The PC wraps as soon as the last column is written.
    col_ = 1;
    LineFeed();
  }
}

void LocalScreen::LineFeed() {
  // Only the window's last row scrolls. A cursor placed below the window moves down as far as row
  // 25 and then stays there.
  if (row_ == win_bottom_) {
    ScrollWindow();
  } else if (row_ < kScreenRows) {
    ++row_;
  }
  Touch();
}

void LocalScreen::ScrollWindow() {
  // The range ends one past the window's last cell. Copying forwards is right for this overlap
  // because the target lies before the source; in a one-row window nothing is copied and the row
  // is just blanked.
  auto first = cells_.begin() + Index(win_top_, 1);
  auto last = cells_.begin() + Index(win_bottom_, 1) + kScreenCols;
  std::copy(first + kScreenCols, last, first);
  std::fill(last - kScreenCols, last, Cell{' ', attr_});
  Touch();
}

void LocalScreen::EraseCells(int row, int from_col, int to_col) {
  for (int c = from_col; c <= to_col; ++c) cells_[Index(row, c)] = {' ', attr_};
  Touch();
}

void LocalScreen::Csi(char final_byte) {
  int v[kMaxValues] = {};
  int n = ParseValues(params_, v);
  if (n < 0) return;  // a private sequence: not one of ANSI.SYS's
  // A missing parameter and an explicit 0 both take the default, so "0;0H" means 1;1.
  auto arg = [&](int i, int def) { return (i < n && v[i] > 0) ? v[i] : def; };
  // std::clamp needs its low bound not above the high one; SetWindow keeps that true by refusing a
  // reversed window.
  auto clamp_row = [&](int r) { return std::clamp(r, win_top_, win_bottom_); };
  auto clamp_col = [](int c) { return std::clamp(c, 1, kScreenCols); };

  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = clamp_row(arg(0, 1));
      col_ = clamp_col(arg(1, 1));
      break;
    case 'A':
      row_ = clamp_row(row_ - arg(0, 1));
      break;
    case 'B':
      row_ = clamp_row(row_ + arg(0, 1));
      break;
    case 'C':
      col_ = clamp_col(col_ + arg(0, 1));
      break;
    case 'D':
      col_ = clamp_col(col_ - arg(0, 1));
      break;
    case 's':
      // Saving changes nothing visible, so this returns without reaching Touch.
      saved_row_ = row_;
      saved_col_ = col_;
      return;
    case 'u':
      // Clamped again because the window may have changed since the position was saved.
      row_ = clamp_row(saved_row_);
      col_ = clamp_col(saved_col_);
      break;
    case 'J': {
      int mode = n > 0 ? v[0] : 0;
      if (mode == 2) {
        ClearWindow();
        return;
      }
      // GotoXY can put the cursor outside the window; erasing from there would touch rows the
      // window protects.
      if (row_ < win_top_ || row_ > win_bottom_) return;
      if (mode == 0) {
        EraseCells(row_, col_, kScreenCols);
        for (int r = row_ + 1; r <= win_bottom_; ++r) EraseCells(r, 1, kScreenCols);
      } else if (mode == 1) {
        for (int r = win_top_; r < row_; ++r) EraseCells(r, 1, kScreenCols);
        EraseCells(row_, 1, col_);
      }
      return;
    }
    case 'K': {
      int mode = n > 0 ? v[0] : 0;
      if (mode == 0) EraseCells(row_, col_, kScreenCols);
      if (mode == 1) EraseCells(row_, 1, col_);
      if (mode == 2) EraseCells(row_, 1, kScreenCols);
      return;
    }
    case 'm':
      Sgr(v, n);
      return;
    default:
      return;  // unknown: swallowed
  }
  Touch();
}

void LocalScreen::Sgr(const int* values, int count) {
  if (count == 0) {
    attr_ = 7;
    return;
  }
  // Codes apply from left to right on the attribute byte: bits 0-2 foreground, 3 bright, 4-6
  // background, 7 blink. From 0x07, "1;31" gives 0x0F and then 0x0C, since a colour replaces only
  // its own three bits.
  for (int i = 0; i < count; ++i) {
    int p = values[i];
    if (p == 0) {
      attr_ = 7;
    } else if (p == 1) {
      attr_ |= 0x08;
    } else if (p == 5) {
      attr_ |= 0x80;
    } else if (p >= 30 && p <= 37) {
      attr_ = uint8_t((attr_ & ~0x07) | kAnsiToPc[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attr_ = uint8_t((attr_ & ~0x70) | (kAnsiToPc[p - 40] << 4));
    }
    // Anything else ANSI.SYS would not know: ignored.
  }
}

// Clamps to the whole screen, not to the window as CSI H does, so the program can reach rows 24
// and 25 with the window closed.
void LocalScreen::GotoXY(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
  Touch();
}

void LocalScreen::SetCursorVisible(bool visible) {
  if (cursor_visible_ == visible) return;
  cursor_visible_ = visible;
  Touch();
}

// Fore 30 on back 1 gives 0x80, 0x10 and 0x0E, together 0x9E.
void LocalScreen::SetColor(int fore, int back) {
  // fore 16-31 is fore - 16 blinking, as in the attribute byte.
  attr_ = uint8_t(((fore & 16) ? 0x80 : 0) | ((back & 7) << 4) | (fore & 15));
}

// A refused range leaves the old window in force. The cursor is not moved, so it may end up
// outside the new window.
void LocalScreen::SetWindow(int top, int bottom) {
  if (top < 1 || bottom > kScreenRows || top > bottom) return;
  win_top_ = top;
  win_bottom_ = bottom;
}

void LocalScreen::ClearWindow() {
  for (int r = win_top_; r <= win_bottom_; ++r) EraseCells(r, 1, kScreenCols);
  row_ = win_top_;
  col_ = 1;
  Touch();
}

Cell LocalScreen::At(int row, int col) const {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return Cell{};
  return cells_[Index(row, col)];
}

void LocalScreen::Put(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  cells_[Index(row, col)] = {ch, attr};
  Touch();
}

void LocalScreen::CopyTo(ScreenBuffer& out) const {
  for (int i = 0; i < kScreenCells; ++i) {
    out[i] = uint16_t(cells_[i].ch | (cells_[i].attr << 8));
  }
}

// Restores cells only; cursor, current attribute and window stay as they are.
void LocalScreen::RestoreFrom(const ScreenBuffer& in) {
  for (int i = 0; i < kScreenCells; ++i) {
    cells_[i] = {uint8_t(in[i] & 0xFF), uint8_t(in[i] >> 8)};
  }
  Touch();
}

std::string LocalScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) s += char(At(row, c).ch);
  return s;
}

}  // namespace gabline
