#include "terminal/json_text.h"

#include <cstdio>

#include "terminal/cp437.h"

namespace gabline {
namespace {

// A character as the JSON string holds it.
void AppendJsonChar(char32_t u, std::string& out) {
  switch (u) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  // The C0 controls, DEL and the C1 controls: escaped, never raw.
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
    out += escape;
    return;
  }
  AppendUtf8(u, out);
}

// The length of the UTF-8 character that starts with `lead`, or 0.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    const unsigned char u = static_cast<unsigned char>(c);
    AppendJsonChar(u < 0x80 ? char32_t(u) : Cp437GlyphToUnicode(u), out);
  }
  return out + "\"";
}

std::string JsonUtf8String(std::string_view utf8) {
  std::string out = "\"";
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = Utf8Length(lead);
    char32_t u = 0;
    bool valid = length > 0 && i + length <= utf8.size();
    if (valid) {
      u = length == 1 ? lead : char32_t(lead & (0x7F >> length));
      for (size_t k = 1; k < length && valid; ++k) {
        const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        valid = (next & 0xC0) == 0x80;
        u = (u << 6) | (next & 0x3F);
      }
      // Overlong forms, surrogates and beyond U+10FFFF are not characters.
      if (valid) {
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = u >= least[length] && !(u >= 0xD800 && u <= 0xDFFF) && u <= 0x10FFFF;
      }
    }
    if (!valid) {
      AppendJsonChar(0xFFFD, out);
      ++i;
      continue;
    }
    AppendJsonChar(u, out);
    i += length;
  }
  return out + "\"";
}

}  // namespace gabline
