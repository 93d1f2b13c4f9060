// The markup writer on many markers: what it sends for a long line of
// spans, and for thousands of random short lines, is what it sent before its
// scan was made linear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "display/display.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

std::string Print(TestDoor& t, const std::string& text, int16_t fore, int16_t back, int16_t blink) {
  std::string copy = text;
  ColorPrint(t.door, copy,
             {.fore = fore, .back = back, .blink = blink, .row = 1, .col = 1, .markup = 1});
  return t.channel.TakeSent();
}

// Every kind of span: dim, blinking, both, two that cross, two that nest.
// Each marker comes twice, so copies of it side by side pair up within
// each copy.
const std::string kSpans = "*~dim~ %@blink@ %*}both} `a^b`c^ |x{y|z{ plain ";

// What the writer sent for kSpans in light grey on blue, captured from the
// writer that rebuilt its string for every span.
const std::string kPlacement = "\x1b[1;1f";
const std::string kBase = "\x1b[0;37;44m";
const std::string kReset = "\x1b[0m";
const std::string kSpansSent =
    kPlacement + kBase +
    "\x1b[0m\x1b[0;34;44mdim\x1b[0m\x1b[0;37;44m \x1b[0m\x1b[1;36;44m\x1b[5;36;44mblink"
    "\x1b[0m\x1b[0;37;44m \x1b[0m\x1b[5;37;44mboth\x1b[0m\x1b[0;37;44m \x1b[0m\x1b[1;32;44ma"
    "\x1b[0m\x1b[1;31;44mb\x1b[0m\x1b[0;37;44mc\x1b[0m\x1b[0;37;44m \x1b[0m\x1b[1;35;44mx"
    "\x1b[0m\x1b[1;33;44my\x1b[0m\x1b[0;37;44mz\x1b[0m\x1b[0;37;44m plain " +
    kReset;

TEST(MarkupEquivalenceTest, TheSpansAsBefore) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  EXPECT_EQ(Print(t, kSpans, 7, 1, 0), kSpansSent);
}

// `sent`, what the writer sends for a text on one endless row starting at
// row 1, column 1, as it goes out cut into rows of 80 columns: after every
// 80th visible character (unless it is the last) the colours are reset, the
// cursor goes to the next row (placed there, or the screen scrolled once row
// 23 is reached), the next piece is placed, and the colour sequences last in
// force are sent again.
std::string CutIntoRows(const std::string& sent) {
  std::string out;
  std::string colour;       // the last run of colour sequences
  bool in_run = false;      // the bytes just before were colour sequences
  size_t visible_left = 0;  // visible characters after the current one
  for (size_t k = 0; k < sent.size(); ++k) {
    if (sent[k] == '\x1b') {
      while (k < sent.size() && !std::isalpha(static_cast<unsigned char>(sent[k]))) ++k;
    } else {
      ++visible_left;
    }
  }
  int row = 1, col = 1;
  for (size_t k = 0; k < sent.size(); ++k) {
    if (sent[k] == '\x1b') {
      const size_t start = k;
      while (!std::isalpha(static_cast<unsigned char>(sent[k]))) ++k;
      const std::string seq = sent.substr(start, k + 1 - start);
      out += seq;
      if (seq.back() == 'f') continue;  // the placement
      if (!in_run) colour.clear();
      colour += seq;
      in_run = true;
      continue;
    }
    in_run = false;
    out += sent[k];
    --visible_left;
    if (col++ < 80 || visible_left == 0) continue;
    out += "\x1b[0m";
    out += row < 23 ? "\x1b[" + std::to_string(row + 1) + ";1H" : "\x1b[255B\r\n\x1b[23;1H";
    row = std::min(row + 1, 23);
    col = 1;
    out += "\x1b[" + std::to_string(row) + ";1f" + colour;
  }
  return out;
}

TEST(MarkupEquivalenceTest, ALongLineOfManySpansIsTheShortOneRepeated) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  // The part between the placement and base colour and the final reset.
  const std::string body =
      kSpansSent.substr(kPlacement.size() + kBase.size(),
                        kSpansSent.size() - kPlacement.size() - kBase.size() - kReset.size());
  constexpr int kCopies = 4000;  // 56,000 markers on a line of 188,000 characters
  std::string line, want = kPlacement + kBase;
  for (int k = 0; k < kCopies; ++k) {
    line += kSpans;
    want += body;
  }
  want += kReset;
  EXPECT_TRUE(Print(t, line, 7, 1, 0) == CutIntoRows(want));
}

uint64_t Fnv(uint64_t h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST(MarkupEquivalenceTest, RandomLinesAsBefore) {
  // Lines of markers, prefixes, letters and blanks in random colours, with
  // and without blink; the hash of everything sent was taken from the
  // writer that rebuilt its string for every span. (The generator's raw
  // output is fixed by the standard; no distribution is used.)
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  std::mt19937 rng(9);
  const std::string alphabet = "~`@^|{}*%ab ";
  uint64_t h = 14695981039346656037ull;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const unsigned len = rng() % 25;
    for (unsigned k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
    const int16_t fore = int16_t(rng() % 16), back = int16_t(rng() % 8), blink = int16_t(rng() % 2);
    h = Fnv(h, Print(t, text, fore, back, blink));
  }
  EXPECT_EQ(h, 17906155259774435618ull);
}

TEST(MarkupEquivalenceTest, TheShownTextIsWhatAPlainCallerIsSent) {
  // A caller without ANSI gets the visible characters alone: what
  // MarkupShownText must give, for the same lines.
  TestDoor t;
  t.door.session.LocalMode = 0;
  t.door.session.AnsiOn = 0;
  std::mt19937 rng(11);
  const std::string alphabet = "~`@^|{}*%ab ";
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const unsigned len = rng() % 25;
    for (unsigned k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
    std::string copy = text;
    // Each line from the start of a row, so none goes on on the next.
    t.door.screen.CursorRow = 1;
    t.door.screen.CursorCol = 1;
    ColorPrint(t.door, copy, {.markup = 1});
    ASSERT_EQ(MarkupShownText(text), t.channel.TakeSent()) << text;
  }
  EXPECT_EQ(MarkupShownText("}[}~Sysop~}]} hello"), "[Sysop] hello");
}

}  // namespace
}  // namespace gabline
