#include "display/display.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "display/caller_batch.h"

namespace gabline {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kReset = "\x1b[0m";

// Foreground sequences (after ESC) for colours 0-15; anything else is bright
// white.
constexpr std::array<std::string_view, 16> kForeSeq = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
// Background sequences for 0-7; anything else is black.
constexpr std::array<std::string_view, 8> kBackSeq = {"40m", "44m", "42m", "46m",
                                                      "41m", "45m", "43m", "47m"};

// The marker characters of the markup and the colour each one stands for.
struct Marker {
  char ch;
  int16_t color;
};
constexpr std::array<Marker, 7> kMarkers = {
    {{'~', 9}, {'`', 10}, {'@', 11}, {'^', 12}, {'|', 13}, {'{', 14}, {'}', 15}}};

int16_t MarkerColor(char c) {
  for (const Marker& m : kMarkers)
    if (m.ch == c) return m.color;
  return -1;
}

// The working string of the writer: the bytes that go out, and beside each
// byte whether it is a visible character of the text (1) or part of an
// escape sequence (0). The visible bytes are the plain copy of the text.
struct Working {
  std::string bytes;
  std::string visible;

  void Append(std::string_view s, char vis) {
    bytes.append(s);
    visible.append(s.size(), vis);
  }
  void Append(const Working& w, size_t from, size_t to) {
    bytes.append(w.bytes, from, to - from);
    visible.append(w.visible, from, to - from);
  }
};

std::string Seq(const Door& door, int16_t fore, int16_t back) {
  std::string f, b;
  AnsiColor(door, fore, back, f, b);
  return f + b;
}

// The colour sequence for (fore, back); with `blink`, bright colours get the
// sequence twice with the second made blinking (so bold and blink both
// hold), dim colours get their one sequence made blinking.
void AppendColorSeq(const Door& door, Working& out, int16_t fore, int16_t back, bool blink) {
  std::string seq = Seq(door, fore, back);
  if (blink) {
    if (fore > 7) {
      out.Append(seq, 0);
      seq[2] = '5';
    } else {
      seq[2] = '5';
    }
  }
  out.Append(seq, 0);
}

// A colour sequence for (fore, back, blink) followed by `text`.
void AppendColored(const Door& door, Working& out, int16_t fore, int16_t back, bool blink,
                   const Working& text, size_t from, size_t to) {
  AppendColorSeq(door, out, fore, back, blink);
  out.Append(text, from, to);
}

// Replaces every span of W (a marker, text, the same marker again, with its
// optional "*"/"%" prefix) by the span's text in the span's colour, the base
// colour resuming after it.
//
// A span's opening marker pairs with the next marker of its kind, and the
// spans of different kinds may nest or cross: the text between two markers
// is scanned for further spans as it was before any sequence went in. So the
// line is read once, left to right: each opening marker (with its prefix)
// becomes a reset and the span's colour, its closing marker a reset and the
// base colour, and everything else stays where it was.
void ApplyMarkup(const Door& door, Working& w, int16_t fore, int16_t back, bool blink) {
  constexpr size_t kNone = std::string::npos;
  const size_t n = w.bytes.size();
  // The next visible marker of the same kind after each visible marker.
  std::vector<size_t> next(n, kNone);
  std::array<size_t, 256> later;
  later.fill(kNone);
  for (size_t k = n; k-- > 0;) {
    if (w.visible[k] == 0 || MarkerColor(w.bytes[k]) < 0) continue;
    const unsigned char c = static_cast<unsigned char>(w.bytes[k]);
    next[k] = later[c];
    later[c] = k;
  }

  // What becomes of each byte: kept, dropped (a prefix), or replaced by the
  // sequences that open a span (its colour and blink) or close one.
  enum : uint8_t { kKeep, kDrop, kOpen, kClose };
  std::vector<uint8_t> role(n, kKeep);
  std::vector<int16_t> span_color(n, 0);
  std::vector<uint8_t> span_blinks(n, 0);
  // A byte still in the line as it stands when the scan is at `k`: the
  // prefix of a span is only what directly precedes its marker there.
  auto at = [&](size_t k) { return w.visible[k] != 0 && role[k] == kKeep ? w.bytes[k] : '\0'; };
  for (size_t i = 0; i < n; ++i) {
    if (role[i] != kKeep || w.visible[i] == 0) continue;
    const int16_t color = MarkerColor(w.bytes[i]);
    if (color < 0 || next[i] == kNone) continue;  // unpaired: an ordinary character
    const char p1 = i >= 1 ? at(i - 1) : '\0';
    const char p2 = i >= 2 && p1 != '\0' ? at(i - 2) : '\0';
    bool dim = false, blinks = false;
    size_t prefix = 0;
    if ((p2 == '%' && p1 == '*') || (p2 == '*' && p1 == '%')) {
      dim = blinks = true;
      prefix = 2;
    } else if (p1 == '*') {
      dim = true;
      prefix = 1;
    } else if (p1 == '%') {
      blinks = true;
      prefix = 1;
    }
    for (size_t p = 1; p <= prefix; ++p) role[i - p] = kDrop;
    role[i] = kOpen;
    span_color[i] = dim ? int16_t(color - 8) : color;
    span_blinks[i] = blinks ? 1 : 0;
    role[next[i]] = kClose;
  }

  Working out;
  out.bytes.reserve(n + 64);
  out.visible.reserve(n + 64);
  for (size_t k = 0; k < n; ++k) {
    switch (role[k]) {
      case kKeep:
        out.bytes.push_back(w.bytes[k]);
        out.visible.push_back(w.visible[k]);
        break;
      case kDrop:
        break;
      case kOpen:
        out.Append(kReset, 0);
        AppendColorSeq(door, out, span_color[k], back, span_blinks[k] != 0);
        break;
      case kClose:
        out.Append(kReset, 0);
        AppendColorSeq(door, out, fore, back, blink);
        break;
    }
  }
  w = std::move(out);
}

void SendToCaller(Door& door, std::string_view bytes) { SendCallerText(door, bytes); }

// What scrolls an ANSI caller's screen by one line once the text window is
// full. A line end on row 23 leaves the cursor on row 24; on a 24-row screen
// one more line end scrolls, but a taller screen (80x25, 80x50) has rows
// below to fill first and nothing would scroll. So the cursor first goes to
// the bottom row, whatever the height (a downward move stops there), the
// line end scrolls from there, and the cursor comes back to row 23, where
// the next output is placed: every height scrolls exactly one line and rows
// 24 and below stay empty. A plain-text caller has no cursor placement, so
// the text simply runs on down the screen.
constexpr std::string_view kAnsiScroll = "\x1b[255B\r\n\x1b[23;1H";

// Ends the row the cursor model is on and moves it to the start of the next
// one, scrolling at the bottom of the text window. `after_lone_enter`: a
// line end of NewLines, which scrolls an ANSI screen once less after a lone
// Enter (whose own line end already did).
void LineEnd(Door& door, bool after_lone_enter) {
  ScreenState& screen = door.screen;
  const bool ansi = door.session.AnsiOn == -1;
  if (ansi && RowFull(door)) {
    // Column 80 is written: the terminal has either moved to the next row
    // already (SyncTERM, the PC console) or holds a pending wrap (xterm and
    // its kind). A line end would count once on one and twice on the other,
    // so the cursor is placed instead. The local model held its cursor in
    // column 80 (WriteLocal), where a line end moves it as it should.
    if (screen.CursorRow < 23) {
      const std::string place = "\x1b[" + std::to_string(screen.CursorRow + 1) + ";1H";
      SendToCaller(door, place);
      door.local.Write(place);
    } else {
      SendToCaller(door, kAnsiScroll);
      door.local.Write("\r\n");
    }
  } else {
    SendToCaller(door, "\r\n");
    door.local.Write("\r\n");
    // The caller's screen scrolls one line more, except after a lone Enter.
    // A plain-text caller's screen scrolls with the line end itself.
    if (ansi && screen.CursorRow >= 23 && !(after_lone_enter && door.input.KeyString == "\r"))
      SendToCaller(door, kAnsiScroll);
  }
  screen.CursorRow = int16_t(std::min(screen.CursorRow + 1, 23));
  screen.CursorCol = 1;
}

// The colour state in force at byte `at` of `w`: the run of sequences that
// last set it (each run of sequences the writer makes sets the whole state:
// a reset followed by full colour sequences), so that a text continued on
// the next row goes on in its colour.
std::string_view ColourAt(const Working& w, size_t at) {
  size_t end = at;
  while (end > 0 && w.visible[end - 1] != 0) --end;
  size_t begin = end;
  while (begin > 0 && w.visible[begin - 1] == 0) --begin;
  return std::string_view(w.bytes).substr(begin, end - begin);
}

// Writes one row's piece of a text (`out`, its last visible character at
// `glyph_at`) to the local model as the caller's terminal shows it, except
// that a glyph written into column 80 leaves the cursor there: the model
// would wrap at once, as the PC did, and on row 23 scroll its window where
// the caller's screen has not scrolled yet. The line end that follows moves
// it on (LineEnd).
void WriteLocal(Door& door, std::string_view out, size_t glyph_at, bool in_last_column) {
  LocalScreen& local = door.local;
  const unsigned char g =
      glyph_at < out.size() ? static_cast<unsigned char>(out[glyph_at]) : uint8_t(0);
  if (!in_last_column || g < 32 || g == 127) {
    local.Write(out);
    return;
  }
  local.Write(out.substr(0, glyph_at));
  local.Put(local.row(), kScreenCols, g, local.attr());
  local.GotoXY(local.row(), kScreenCols);
  local.Write(out.substr(glyph_at + 1));
}

// Shows one row's piece of a text at the tracked position: bytes `from` to
// `to` of the working string, whose visible characters are `text`.
// `continued`: the text began on a row above, so its colour is set again
// first.
void ShowPiece(Door& door, const Working& w, size_t from, size_t to, std::string_view text,
               bool continued, bool beep) {
  ScreenState& screen = door.screen;
  const bool ansi = door.session.AnsiOn == -1;
  const bool colour = ansi && door.session.ColorOn == -1;
  const int16_t col = std::min<int16_t>(screen.CursorCol, kScreenCols);
  std::string out;
  out.reserve(to - from + 32);
  if (ansi) {
    out.push_back(kEsc);
    out += '[';
    out += std::to_string(screen.CursorRow);
    out += ';';
    out += std::to_string(col);
    out += 'f';
  }
  // Where the last visible character sits in `out`.
  size_t glyph_at = std::string::npos;
  if (colour) {
    if (continued) out += ColourAt(w, from);
    size_t k = to;
    while (k > from && w.visible[k - 1] == 0) --k;
    if (k > from) glyph_at = out.size() + (k - 1 - from);
    out.append(w.bytes, from, to - from);
  } else {
    if (!text.empty()) glyph_at = out.size() + text.size() - 1;
    out += text;
  }
  if (ansi) out += kReset;

  door.local.GotoXY(screen.CursorRow, col);
  WriteLocal(door, out, glyph_at, col + int(text.size()) - 1 == kScreenCols);
  if (door.session.LocalMode == 0) {
    if (beep) out.push_back('\a');
    SendToCaller(door, out);
  }
}

// The byte of `w` just after the `count`-th visible byte from `from`.
size_t AfterVisible(const Working& w, size_t from, size_t count) {
  size_t k = from;
  while (count > 0 && k < w.bytes.size()) {
    if (w.visible[k] != 0) --count;
    ++k;
  }
  return k;
}

}  // namespace

std::string MarkupShownText(std::string_view text) {
  const size_t n = text.size();
  // As ApplyMarkup reads a line: a marker pairs with the next one of its
  // kind; a "*" or "%" right before an opening marker is its prefix.
  std::vector<size_t> next(n, std::string::npos);
  std::array<size_t, 256> later;
  later.fill(std::string::npos);
  for (size_t k = n; k-- > 0;) {
    if (MarkerColor(text[k]) < 0) continue;
    next[k] = later[static_cast<unsigned char>(text[k])];
    later[static_cast<unsigned char>(text[k])] = k;
  }
  std::vector<bool> gone(n, false);
  auto kept = [&](size_t k) { return gone[k] ? '\0' : text[k]; };
  for (size_t i = 0; i < n; ++i) {
    if (gone[i] || MarkerColor(text[i]) < 0 || next[i] == std::string::npos) continue;
    const char p1 = i >= 1 ? kept(i - 1) : '\0';
    const char p2 = i >= 2 && p1 != '\0' ? kept(i - 2) : '\0';
    size_t prefix = 0;
    if ((p2 == '%' && p1 == '*') || (p2 == '*' && p1 == '%'))
      prefix = 2;
    else if (p1 == '*' || p1 == '%')
      prefix = 1;
    for (size_t p = 0; p <= prefix; ++p) gone[i - p] = true;
    gone[next[i]] = true;
  }
  std::string shown;
  for (size_t k = 0; k < n; ++k)
    if (!gone[k]) shown.push_back(text[k]);
  return shown;
}

void AnsiColor(const Door& door, int16_t fore, int16_t back, std::string& foreSeq,
               std::string& backSeq) {
  if (door.session.ColorOn == 0) {
    fore = 15;
    back = 0;
  }
  foreSeq.assign(1, kEsc);
  foreSeq.append(fore >= 0 && fore < 16 ? kForeSeq[fore] : kForeSeq[15]);
  backSeq.assign(back >= 0 && back < 8 ? kBackSeq[back] : kBackSeq[0]);
}

int16_t LastColumn(const Door& door) { return door.session.AnsiOn == -1 ? 80 : 79; }

bool RowFull(const Door& door) { return door.screen.CursorCol > LastColumn(door); }

void NewLines(Door& door, int16_t count) {
  if (count < 1) return;
  for (int16_t n = 0; n < count; ++n) LineEnd(door, true);
  door.screen.CursorCol = 1;
}

void ColorPrint(Door& door, std::string& text, const ColorPrintOptions& options) {
  const int16_t fore = int16_t(options.fore);
  const int16_t back = int16_t(options.back);
  const int16_t blink = int16_t(options.blink);
  const int16_t beep = int16_t(options.beep);
  const int16_t row = int16_t(options.row);
  const int16_t col = int16_t(options.col);
  const int16_t newLine = int16_t(options.newLine);
  const int16_t center = int16_t(options.center);
  const int16_t caseMode = int16_t(options.caseMode);
  const int16_t markup = int16_t(options.markup);
  ScreenState& screen = door.screen;
  if (row != 0) screen.CursorRow = row;
  if (col != 0) screen.CursorCol = col;

  if (caseMode == 1) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  } else if (caseMode == -1) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }

  Working text_w;
  text_w.Append(text, 1);
  Working w;
  w.bytes.reserve(text.size() + 32);
  w.visible.reserve(text.size() + 32);
  AppendColored(door, w, fore, back, blink != 0, text_w, 0, text.size());

  if (markup != 0 && screen.NoMarkupOnce == 0) ApplyMarkup(door, w, fore, back, blink != 0);

  std::string plain;
  plain.reserve(w.bytes.size());
  for (size_t k = 0; k < w.bytes.size(); ++k)
    if (w.visible[k]) plain.push_back(w.bytes[k]);

  screen.CursorRow = std::clamp<int16_t>(screen.CursorRow, 1, 23);
  // A column given is one on the screen; the tracked one may stand just past
  // the row's last column, when the last text filled it.
  screen.CursorCol = std::clamp<int16_t>(screen.CursorCol, 1, col != 0 ? 80 : kPastLastColumn);

  if (center == 1 && plain.size() <= 80) {
    const int n = 80 - int(plain.size());
    screen.CursorCol = int16_t(n > 1 ? n / 2 : 1);
  }

  // No text runs past the row's last column, and none relies on the
  // terminal's own wrap: a text that fits on a row but not in the rest of
  // this one starts on the next row, a longer one fills this row and goes
  // on over as many as it needs, and the cursor model follows it.
  const size_t last = size_t(LastColumn(door));
  const size_t visible = plain.size();
  if (visible > 0 && screen.CursorCol > 1 && size_t(screen.CursorCol) + visible - 1 > last &&
      (visible <= last || size_t(screen.CursorCol) > last))
    LineEnd(door, false);

  size_t shown = 0;
  size_t from = 0;
  for (;;) {
    const size_t room = last + 1 - size_t(std::min<int16_t>(screen.CursorCol, int16_t(last + 1)));
    const size_t take = std::min(visible - shown, room);
    const bool final_piece = shown + take == visible;
    const size_t to = final_piece ? w.bytes.size() : AfterVisible(w, from, take);
    ShowPiece(door, w, from, to, std::string_view(plain).substr(shown, take), shown > 0,
              final_piece && beep != 0);
    screen.CursorCol = int16_t(screen.CursorCol + take);
    shown += take;
    from = to;
    if (final_piece) break;
    LineEnd(door, false);
  }

  if (newLine != 0) NewLines(door, 1);
  door.local.SetColor(15, 0);
  screen.NoMarkupOnce = 0;
}

}  // namespace gabline
