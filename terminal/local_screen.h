// The sysop's local screen as a model in memory: 80 x 25 cells of a CP437
// character and an attribute byte, a cursor, a visible flag and a text
// window (rows 1-23, opened to 1-25 for the status lines). Text written to
// it is interpreted as DOS ANSI.SYS would ("CONS:"). The model always follows
// the session; whether a real terminal or a monitor shows it is decided
// elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gabline {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;

// One saved screen: 2000 words in row order, character in the low byte,
// attribute in the high byte.
using ScreenBuffer = std::array<uint16_t, kScreenCells>;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class LocalScreen {
 public:
  LocalScreen();

  // Interprets `text` as ANSI.SYS does: CSI H f A-D s u, 2J (homes the
  // cursor), K, SGR 0 1 5 30-37 40-47; CR LF BS BEL TAB; every other byte is
  // drawn as its glyph. Writing past column 80 wraps at once; the window
  // scrolls.
  //
  // Cursor placement and moves stay inside the text window: with the window
  // at 1-23, "ESC[25;1H" lands on row 23, so caller-bound ANSI never reaches
  // the status rows. ESC[2J clears the text window only (rows 24 and 25 keep
  // the status lines) and homes the cursor to the window's top left; 0J and
  // 1J erase below and above the cursor inside the window; 0K 1K 2K erase in
  // the line. Unknown or malformed sequences are swallowed whole. A sequence
  // split between two calls continues in the next one.
  void Write(std::string_view text);

  // Cursor, 1-based.
  int row() const { return row_; }
  int col() const { return col_; }
  void GotoXY(int row, int col);
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible);

  // Current attribute for text that follows.
  uint8_t attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  void SetColor(int fore, int back);

  // Text window, rows inclusive, 1-based.
  int window_top() const { return win_top_; }
  int window_bottom() const { return win_bottom_; }
  void SetWindow(int top, int bottom);

  // Clears the text window in the current attribute and homes the cursor.
  void ClearWindow();
  // Direct cell access, 1-based row and column; no cursor movement.
  Cell At(int row, int col) const;
  void Put(int row, int col, uint8_t ch, uint8_t attr);

  // Copies all 2000 cells into `out` (row order, char low, attr high).
  void CopyTo(ScreenBuffer& out) const;
  void RestoreFrom(const ScreenBuffer& in);

  // Counts every change, so a viewer can tell when to redraw.
  uint64_t generation() const { return generation_; }

  // Row `row` as text (CP437 bytes), for tests.
  std::string RowText(int row) const;

  // Counts the BEL characters written, so a viewer can sound them.
  uint64_t bell_count() const { return bells_; }

 private:
  void PutGlyph(uint8_t ch);
  void LineFeed();
  void ScrollWindow();
  void Touch() { ++generation_; }
  void Csi(char final_byte);
  void Sgr(const int* values, int count);
  void EraseCells(int row, int from_col, int to_col);
  void TextByte(uint8_t b);

  std::array<Cell, kScreenCells> cells_{};
  int row_ = 1;
  int col_ = 1;
  int saved_row_ = 1;
  int saved_col_ = 1;
  bool cursor_visible_ = true;
  uint8_t attr_ = 7;
  int win_top_ = 1;
  int win_bottom_ = 23;
  uint64_t generation_ = 0;
  uint64_t bells_ = 0;

  // Escape parser state.
  enum class Parse { kText, kEsc, kCsi } parse_ = Parse::kText;
  std::string params_;
  bool params_bad_ = false;  // an intermediate byte or too long: swallow
};

}  // namespace gabline
