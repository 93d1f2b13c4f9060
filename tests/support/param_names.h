// Readable names for value-parameterised tests: the bytes of a case spelt as
// words (ESC as "Esc", "[" as "Br", other marks by name or hex), so CTest
// lists "Xterm/KeyTable.Decodes/17_Esc_Br_A" instead of raw bytes.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace gabline::testing {

inline std::string SpeltBytes(std::string_view bytes) {
  std::string out;
  auto word = [&out](const std::string& w) {
    if (!out.empty()) out += '_';
    out += w;
  };
  std::string run;
  for (unsigned char c : bytes) {
    if (std::isalnum(c)) {
      run += char(c);
      continue;
    }
    if (!run.empty()) word(run), run.clear();
    switch (c) {
      case 0x1b:
        word("Esc");
        break;
      case '[':
        word("Br");
        break;
      case '~':
        word("Tilde");
        break;
      case ';':
        word("Semi");
        break;
      case '<':
        word("Lt");
        break;
      case '/':
        word("Slash");
        break;
      case '.':
        word("Dot");
        break;
      case '\r':
        word("Cr");
        break;
      case '\n':
        word("Lf");
        break;
      case 0x7f:
        word("Del");
        break;
      case '-':
        word("Dash");
        break;
      case '_':
        word("U");
        break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "x%02X", c);
        word(hex);
      }
    }
  }
  if (!run.empty()) word(run);
  return out.empty() ? "none" : out;
}

// "<index>_<spelt bytes>": unique even where two cases spell alike.
inline std::string CaseName(size_t index, std::string_view bytes) {
  return std::to_string(index) + "_" + SpeltBytes(bytes);
}

}  // namespace gabline::testing
