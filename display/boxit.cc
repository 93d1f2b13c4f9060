#include "display/boxit.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "terminal/video.h"

namespace gabline {
namespace {

// The eight characters of a frame, in code page 437.
struct Frame {
  uint8_t top_left, top_right, bottom_left, bottom_right, vertical, horizontal, title_left,
      title_right;
};

constexpr std::array<Frame, 5> kFrames = {{
    {32, 32, 32, 32, 32, 32, 32, 32},          // any other style: blanks
    {218, 191, 192, 217, 179, 196, 180, 195},  // single
    {201, 187, 200, 188, 186, 205, 181, 198},  // double
    {214, 183, 211, 189, 186, 196, 180, 195},  // double verticals
    {213, 184, 212, 190, 179, 205, 181, 198},  // double horizontals
}};

const Frame& FrameFor(int16_t style) { return kFrames[style >= 1 && style <= 4 ? style : 0]; }

std::string Run(uint8_t ch, int count) { return std::string(size_t(std::max(count, 0)), char(ch)); }

// Prints a piece of the box: no markup, no switches; row and col 0 continue
// where the previous piece ended.
void Piece(Door& door, const std::string& text, int16_t fore, int16_t back, int16_t row,
           int16_t col) {
  ColorPrint(door, text, {.fore = fore, .back = back, .row = row, .col = col});
}

// Bytes that the writers would take for control characters are shown as
// blanks in a shadow, so that a shadow can never carry a control sequence.
uint8_t ShadowGlyph(uint8_t ch) {
  switch (ch) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 27:
      return ' ';
    default:
      return ch;
  }
}

// Darkens the cells (row, from..to) by writing what the local screen shows
// there again, dimmed, on the shadow background. Cells past column 80 are
// left out; rows below the session window get no shadow (the colour writer
// would put it on row 23, over the box).
void Shadow(Door& door, int row, int from, int to, int16_t shadow) {
  if (row < 1 || row > 23) return;
  from = std::max(from, 1);
  to = std::min(to, kScreenCols);
  if (from > to) return;
  std::string chars;
  int fore = 0;
  for (int col = from; col <= to; ++col) {
    const Cell cell = door.local.At(row, col);
    chars.push_back(char(ShadowGlyph(cell.ch)));
    fore = cell.attr & 15;
  }
  fore -= 8;
  if (fore < 1) fore = 8;
  Piece(door, chars, int16_t(fore), shadow, int16_t(row), int16_t(from));
}

// The box's rows as text, top to bottom, each on a line of its own and
// indented to the box's column: the box for a terminal that cannot place
// its pieces.
std::string PlainRows(const Frame& f, int left, int rows, int inner, const std::string& title,
                      bool fill, uint8_t fill_char) {
  const std::string indent(size_t(std::max(left - 1, 0)), ' ');
  std::string top = char(f.top_left) + Run(f.horizontal, inner) + char(f.top_right);
  if (!title.empty()) {
    const std::string padded = " " + title + " ";
    const int spare = inner - int(padded.size());
    const int run = spare / 2 - 1;
    top = char(f.top_left) + Run(f.horizontal, run) + char(f.title_left) + padded +
          char(f.title_right) + Run(f.horizontal, run + spare % 2) + char(f.top_right);
  }
  std::string out = indent + top + "\r\n";
  for (int row = 1; row < rows - 1; ++row)
    out +=
        indent + char(f.vertical) + Run(fill ? fill_char : ' ', inner) + char(f.vertical) + "\r\n";
  if (rows > 1)
    out += indent + char(f.bottom_left) + Run(f.horizontal, inner) + char(f.bottom_right) + "\r\n";
  return out;
}

// While it lives, the colour writer draws on the local screen only.
class CallerMuted {
 public:
  explicit CallerMuted(Door& door) : door_(door), was_(door.session.LocalMode) {
    door_.session.LocalMode = 1;
  }
  ~CallerMuted() { door_.session.LocalMode = was_; }
  CallerMuted(const CallerMuted&) = delete;
  CallerMuted& operator=(const CallerMuted&) = delete;

 private:
  Door& door_;
  int16_t was_;
};

}  // namespace

void BoxIt(Door& door, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
           int16_t frameFore, int16_t frameBack, int16_t fillFore, int16_t fillBack,
           int16_t fillChar, int16_t shadow, std::string& title, int16_t titleFore,
           int16_t titleBack) {
  const Frame& f = FrameFor(style);
  const int inner = right - left - 1;
  const bool fill = fillFore != 0 || fillBack != 0;
  const bool shadowed = shadow >= 0 && shadow <= 7;

  if (int(title.size()) > inner - 4) title.clear();

  // A plain-text caller's terminal cannot place the pieces (they would run
  // together on one line): the local screen shows the box as drawn, the
  // caller gets its rows as plain lines.
  const bool plain_caller = door.session.LocalMode == 0 && door.session.AnsiOn != -1;
  std::optional<CallerMuted> muted;
  if (plain_caller) muted.emplace(door);

  if (title.empty()) {
    Piece(door, char(f.top_left) + Run(f.horizontal, inner) + char(f.top_right), frameFore,
          frameBack, top, left);
  } else {
    const std::string padded = " " + title + " ";
    const int spare = inner - int(padded.size());
    const int run = spare / 2 - 1;
    Piece(door, char(f.top_left) + Run(f.horizontal, run) + char(f.title_left), frameFore,
          frameBack, top, left);
    Piece(door, padded, titleFore, titleBack, 0, 0);
    Piece(door, char(f.title_right) + Run(f.horizontal, run + spare % 2) + char(f.top_right),
          frameFore, frameBack, 0, 0);
  }

  const std::string vertical(1, char(f.vertical));
  for (int row = top + 1; row <= bottom - 1; ++row) {
    Piece(door, vertical, frameFore, frameBack, int16_t(row), left);
    if (fill) Piece(door, Run(uint8_t(fillChar), inner), fillFore, fillBack, 0, 0);
    Piece(door, vertical, frameFore, frameBack, int16_t(row), right);
    if (shadowed) Shadow(door, row, right + 1, right + 2, shadow);
  }

  Piece(door, char(f.bottom_left) + Run(f.horizontal, inner) + char(f.bottom_right), frameFore,
        frameBack, bottom, left);
  if (shadowed) {
    Shadow(door, bottom, right + 1, right + 2, shadow);
    Shadow(door, bottom + 1, left + 2, right + 2, shadow);
  }

  if (fill) door.local.SetAttr(uint8_t(ColorToAttr(fillFore, fillBack)));

  if (plain_caller) {
    muted.reset();
    door.io.channel->ComSendString(
        PlainRows(f, left, bottom - top + 1, inner, title, fill, uint8_t(fillChar)));
    door.screen.CursorCol = 1;
  }
}

}  // namespace gabline
