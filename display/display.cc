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

// What scrolls the caller's screen by one line once the text window is
// full. The line end above left the cursor on row 24; on a 24-row screen one
// more line end scrolls, but a taller screen (80x25, 80x50) has rows below
// to fill first and nothing would scroll. So an ANSI caller's cursor first
// goes to the bottom row, whatever the height (a downward move stops
// there), the line end scrolls from there, and the cursor comes back to row
// 23, where the next output is placed: every height scrolls exactly one
// line and rows 24 and below stay empty. A plain-text caller has no cursor
// placement, so the text simply runs on down the screen.
std::string_view ScrollSequence(const Door& door) {
  if (door.session.AnsiOn == -1) return "\x1b[255B\r\n\x1b[23;1H";
  return "\r\n";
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

void NewLines(Door& door, int16_t count) {
  if (count < 1) return;
  for (int16_t n = 0; n < count; ++n) {
    SendToCaller(door, "\r\n");
    door.local.Write("\r\n");
    ++door.screen.CursorRow;
    if (door.screen.CursorRow > 23) {
      // The caller's screen scrolls one line more, except after a lone
      // Enter, whose own line end already scrolled it.
      if (door.input.KeyString != "\r") SendToCaller(door, ScrollSequence(door));
      door.screen.CursorRow = 23;
    }
  }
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
  screen.CursorCol = std::clamp<int16_t>(screen.CursorCol, 1, 80);

  if (center == 1 && plain.size() <= 80) {
    const int n = 80 - int(plain.size());
    screen.CursorCol = int16_t(n > 1 ? n / 2 : 1);
  }

  std::string out;
  if (door.session.AnsiOn == -1) {
    out.reserve(w.bytes.size() + 16);
    out.push_back(kEsc);
    out += '[';
    out += std::to_string(screen.CursorRow);
    out += ';';
    out += std::to_string(screen.CursorCol);
    out += 'f';
    out += door.session.ColorOn == -1 ? w.bytes : plain;
    out += kReset;
  } else {
    out = plain;
  }

  // The local screen model always follows the session; whether the sysop
  // sees it is the console's business.
  door.local.GotoXY(screen.CursorRow, screen.CursorCol);
  door.local.Write(out);

  if (door.session.LocalMode == 0) {
    if (beep != 0) out.push_back('\a');
    SendToCaller(door, out);
  }

  screen.CursorCol = int16_t(std::min<size_t>(80, size_t(screen.CursorCol) + plain.size()));
  if (newLine != 0) NewLines(door, 1);
  door.local.SetColor(15, 0);
  screen.NoMarkupOnce = 0;
}

}  // namespace gabline
