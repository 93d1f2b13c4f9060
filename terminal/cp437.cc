/*
 * Converts between CP437 bytes, Unicode and UTF-8, starting from two constant glyph tables. The
 * first lookup that needs it builds one shared table holding the UTF-8 text of each code and a map
 * for the way back. Glyph lookups draw the control codes as pictures, while text conversion passes
 * them through.
 */
#include "terminal/cp437.h"

#include <array>
#include <unordered_map>

namespace gabline {
namespace {

// The glyphs of codes 0-31 and 127-255; 32-126 are ASCII.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
};

// Index 0 is code 127, so code 255 is at index 128.
constexpr char32_t kHigh[129] = {
    0x2302,                                                          // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // 248
};

// Both directions are filled from the same glyph lookup, so they agree. emplace keeps the first
// entry for a character, so the extra ones added after the loop cannot displace a glyph's own
// code.
struct Utf8Table {
  std::array<std::string, 256> text;
  std::unordered_map<char32_t, uint8_t> reverse;
  Utf8Table() {
    for (int i = 0; i < 256; ++i) {
      char32_t u = Cp437GlyphToUnicode(uint8_t(i));
      AppendUtf8(u, text[i]);
      // The blank glyphs of 0 and 255 must not take the place of 32.
      if (u != 0x20 || i == 32) reverse.emplace(u, uint8_t(i));
    }
    // U+00A0 (no-break space) is what 255 is in the code page's own tables.
    reverse.emplace(0x00A0, uint8_t(255));
    // Some tables give 0xF9/0xFA the other two dots.
    reverse.emplace(0x2027, uint8_t(250));
  }
};

// Built on the first call and kept until the program ends, which keeps the views returned by
// Cp437GlyphToUtf8 valid.
const Utf8Table& Table() {
  static const Utf8Table table;
  return table;
}

}  // namespace

char32_t Cp437GlyphToUnicode(uint8_t ch) {
  if (ch < 32) return kLow[ch];
  if (ch < 127) return ch;
  return kHigh[ch - 127];
}

std::string_view Cp437GlyphToUtf8(uint8_t ch) { return Table().text[ch]; }

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  // Only a lower bound: a glyph above 127 can take up to three bytes, and the string then grows.
  out.reserve(text.size());
  for (char c : text) {
    uint8_t b = uint8_t(c);
    if (b < 128) {
      out += c;  // ASCII and the control codes pass unchanged
    } else {
      out += Table().text[b];
    }
  }
  return out;
}

std::optional<uint8_t> UnicodeToCp437(char32_t u) {
  // Answered without the table, so 127 comes back as 127; its picture, U+2302, reaches the same
  // code through the map.
  if (u < 128) return uint8_t(u);
  const auto& rev = Table().reverse;
  auto it = rev.find(u);
  if (it == rev.end()) return std::nullopt;
  return it->second;
}

// The lead byte tells the length and each later byte carries six bits: U+00E9 becomes C3 A9, and
// U+2554 becomes E2 95 94.
void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

}  // namespace gabline
