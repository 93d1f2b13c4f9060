// Placeholder: replaced by the real unit.
#include "sys/local_screen.h"
#include "sys/door_error.h"

namespace gabline {
LocalScreen::LocalScreen() {}
void LocalScreen::Write(std::string_view) {}
void LocalScreen::GotoXY(int r, int c) { row_ = r; col_ = c; }
void LocalScreen::SetCursorVisible(bool v) { cursor_visible_ = v; }
// Foreground takes bits 0 to 3, background bits 4 to 6: colours 14 on 1 give 14 | 16 = 30.
void LocalScreen::SetColor(int f, int b) { attr_ = uint8_t((f & 15) | ((b & 7) << 4)); }
void LocalScreen::SetWindow(int t, int b) { win_top_ = t; win_bottom_ = b; }
void LocalScreen::ClearWindow() {}
// Rows and columns count from 1: (1, 1) is index 0, (2, 1) is index kScreenCols. The caller must
// keep both on the screen.
Cell LocalScreen::At(int r, int c) const { return cells_[(r - 1) * kScreenCols + (c - 1)]; }
void LocalScreen::Put(int r, int c, uint8_t ch, uint8_t a) { cells_[(r - 1) * kScreenCols + (c - 1)] = {ch, a}; }
// The character is the low byte, the attribute the high one: 'A' (65) with attribute 7 gives 1857.
// RestoreFrom splits them the same way.
void LocalScreen::CopyTo(ScreenBuffer& out) const { for (int i = 0; i < kScreenCells; ++i) out[i] = uint16_t(cells_[i].ch | (cells_[i].attr << 8)); }
void LocalScreen::RestoreFrom(const ScreenBuffer& in) { for (int i = 0; i < kScreenCells; ++i) cells_[i] = {uint8_t(in[i] & 255), uint8_t(in[i] >> 8)}; }
std::string LocalScreen::RowText(int r) const { std::string s; for (int c = 1; c <= 80; ++c) s += char(At(r, c).ch); return s; }
}  // namespace gabline
