#include "bridge/network_text.h"

#include "terminal/cp437.h"

namespace gabline {
namespace {

// How many continuation bytes follow the UTF-8 lead byte `b` (0 for ASCII);
// -1 when `b` leads no UTF-8 character.
int ContinuationBytes(unsigned char b) {
  if (b < 0x80) return 0;
  if ((b >> 5) == 6) return 1;
  if ((b >> 4) == 14) return 2;
  if ((b >> 3) == 30) return 3;
  return -1;
}

// The code points of `text`: UTF-8, where a byte that starts no valid
// UTF-8 character is taken as Latin-1 (what old clients send).
std::u32string Decode(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int more = ContinuationBytes(b);
    char32_t u = more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : more == 3 ? (b & 0x07) : b;
    bool valid = more >= 0 && i + size_t(more) < text.size();
    for (int k = 1; valid && k <= more; ++k) {
      const auto c = static_cast<unsigned char>(text[i + size_t(k)]);
      valid = (c >> 6) == 2;
      u = (u << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if (valid && ((more == 1 && u < 0x80) || (more == 2 && u < 0x800) ||
                  (more == 3 && u < 0x10000) || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)) {
      valid = false;
    }
    if (!valid) {
      out += char32_t(b);
      ++i;
      continue;
    }
    out += u;
    i += size_t(more) + 1;
  }
  return out;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsHex(char32_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Skips up to `n` characters at `i` that `keep` accepts.
template <typename Pred>
void SkipUpTo(const std::u32string& s, size_t& i, size_t n, Pred keep) {
  for (size_t k = 0; k < n && i < s.size() && keep(s[i]); ++k) ++i;
}

// Skips an IRC colour code's numbers after \3 ("4", "04,12") or \4
// ("FF0000,00FF00").
void SkipColourArgs(const std::u32string& s, size_t& i, bool hex) {
  auto kind = hex ? IsHex : IsDigit;
  const size_t width = hex ? 6 : 2;
  const size_t start = i;
  SkipUpTo(s, i, width, kind);
  if (i == start) return;
  if (i + 1 < s.size() && s[i] == ',' && kind(s[i + 1])) {
    ++i;
    SkipUpTo(s, i, width, kind);
  }
}

// Skips an escape sequence whose ESC (or C1 introducer) was at i - 1.
void SkipEscape(const std::u32string& s, size_t& i, char32_t intro) {
  if (intro == 0x1B) {
    if (i >= s.size()) return;
    intro = s[i] == '['                                   ? 0x9B
            : s[i] == ']'                                 ? 0x9D
            : (s[i] == 'P' || s[i] == '_' || s[i] == '^') ? 0x90
                                                          : 0;
    ++i;  // the character after ESC belongs to the sequence either way
    if (intro == 0) return;
  }
  if (intro == 0x9B) {
    // Control sequence: parameters and intermediates, then one final byte.
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
    if (i < s.size() && s[i] >= 0x40 && s[i] <= 0x7E) ++i;
    return;
  }
  if (intro == 0x9D || intro == 0x90 || intro == 0x9E || intro == 0x9F) {
    // A string: up to BEL or the string terminator.
    while (i < s.size()) {
      char32_t c = s[i++];
      if (c == 0x07 || c == 0x9C) return;
      if (c == 0x1B && i < s.size() && s[i] == '\\') {
        ++i;
        return;
      }
    }
  }
}

}  // namespace

std::string NetworkTextToCp437(std::string_view text) {
  const std::u32string s = Decode(text);
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const char32_t c = s[i++];
    if (c == 0x03 || c == 0x04) {
      SkipColourArgs(s, i, c == 0x04);
      continue;
    }
    if (c == 0x1B || c == 0x9B || c == 0x9D || c == 0x90 || c == 0x9E || c == 0x9F) {
      SkipEscape(s, i, c);
      continue;
    }
    if (c == '\t') {
      out += ' ';
      continue;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;  // formatting codes, controls
    // Invisible characters (variation selectors, zero widths) are left out.
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF) continue;
    const std::optional<uint8_t> code = UnicodeToCp437(c);
    // The code page's control glyphs would reach the caller as controls.
    if (!code || *code < 0x20 || *code == 0x7F) {
      out += '?';
    } else {
      out += char(*code);
    }
  }
  return out;
}

std::string SafeHeaderName(std::string_view name) {
  std::string out;
  for (char c : name) {
    switch (c) {
      case '|':
        out += '!';
        break;
      case '^':
        out += '\'';
        break;
      case '{':
        out += '(';
        break;
      case '}':
        out += ')';
        break;
      case '`':
        out += '\'';
        break;
      case '~':
        out += '-';
        break;
      case '@':
        out += '&';
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  size_t begin = out.find_first_not_of(' ');
  if (begin == out.npos) return "?";
  size_t end = out.find_last_not_of(' ');
  out = out.substr(begin, end - begin + 1);
  if (out.size() > kNetworkNameWidth) out.resize(kNetworkNameWidth);
  return out;
}

std::vector<std::string> WrapText(std::string_view text, size_t width, size_t max_lines) {
  std::vector<std::string> lines;
  if (text.empty()) return {std::string()};
  while (!text.empty() && lines.size() < max_lines) {
    if (text.size() <= width) {
      lines.emplace_back(text);
      break;
    }
    // Break at the last blank of the line when it is not too far back.
    size_t cut = text.rfind(' ', width);
    size_t next = cut + 1;
    if (cut == text.npos || cut < width / 2) {
      cut = width;
      next = width;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
  }
  return lines;
}

std::string Cp437ToNetworkText(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) continue;
    if (b < 0x80) {
      out += c;
    } else {
      out += Cp437GlyphToUtf8(b);
    }
  }
  return out;
}

std::string SettingToNetworkText(std::string_view text) {
  bool utf8 = true;
  for (size_t i = 0; i < text.size() && utf8;) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int more = ContinuationBytes(b);
    utf8 = more >= 0;
    for (int k = 1; utf8 && k <= more; ++k) {
      utf8 = i + size_t(k) < text.size() &&
             (static_cast<unsigned char>(text[i + size_t(k)]) >> 6) == 2;
    }
    i += size_t(more < 0 ? 1 : more + 1);
  }
  if (!utf8) return Cp437ToNetworkText(text);
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

std::vector<std::string> SplitUtf8(std::string_view text, size_t max_bytes) {
  std::vector<std::string> pieces;
  while (text.size() > max_bytes) {
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = max_bytes;
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  pieces.emplace_back(text);
  return pieces;
}

std::string TaggedText(std::string_view alias, std::string_view bbs, std::string_view text) {
  std::string out = "<";
  out += alias;
  out += '@';
  out += bbs;
  out += "> ";
  out += text;
  return out;
}

bool ParseTaggedText(std::string_view text, std::string& speaker, std::string& where,
                     std::string& body) {
  if (text.size() < 5 || text.front() != '<') return false;
  const size_t close = text.find("> ");
  const size_t end = close == text.npos && text.back() == '>' ? text.size() - 1 : close;
  if (end == text.npos) return false;
  std::string_view inside = text.substr(1, end - 1);
  const size_t at = inside.rfind('@');
  if (at == inside.npos || at == 0 || at + 1 == inside.size()) return false;
  speaker = std::string(inside.substr(0, at));
  where = std::string(inside.substr(at + 1));
  body = end + 2 <= text.size() ? std::string(text.substr(end + 2)) : std::string();
  return true;
}

}  // namespace gabline
