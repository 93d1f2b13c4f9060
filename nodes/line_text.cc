/*
 * Provides stateless helpers that format numbers, trim and split text, and check typed digits.
 */
#include "nodes/line_text.h"

namespace gabline {

std::string NumText(long value) {
  if (value < 0) return std::to_string(value);
  return " " + std::to_string(value);
}

std::string RTrim(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::vector<std::string> SplitLines(std::string_view data) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t lf = data.find('\n', pos);
    size_t end = lf == std::string_view::npos ? data.size() : lf;
    std::string_view line = data.substr(pos, end - pos);
    // One CR at most is dropped, also from a last line without LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // Needed to end the loop: npos + 1 wraps to 0 and would start over.
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string StripControl(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up are negative and would be dropped as control
    // characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    out += c;
  }
  return out;
}

bool IsDigitsOnly(std::string_view entry) {
  if (entry.empty()) return false;
  for (char c : entry) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool NamesANode(std::string_view entry) {
  // "0" alone passes; IsDigitsOnly has already refused the empty entry, so entry[0] exists.
  return IsDigitsOnly(entry) && (entry.size() == 1 || entry[0] != '0');
}

}  // namespace gabline
