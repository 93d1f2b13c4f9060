/*
 * Turns INI text into lists of sections, settings and problems in one pass. ParseIni cuts the text
 * into numbered lines and gives each to ReadLine, which adds at most one entry to the lists. The
 * current section name lives in ParseIni and is changed by ReadLine, so a setting belongs to the
 * last header accepted above it. Faults are collected and reading goes on, except after a NUL
 * byte.
 */
#include "settings/ini_file.h"

#include <cctype>

namespace gabline {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A value up to its inline comment: a ";" after a blank or a tab.
std::string_view WithoutComment(std::string_view value) {
  // Starts at 1 because a comment needs a blank before its semicolon: "key=;x" keeps ";x", while
  // "key= ;x" gives an empty value.
  for (size_t i = 1; i < value.size(); ++i)
    if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) return value.substr(0, i);
  return value;
}

// Reads one line whole (without its end) into `ini`.
void ReadLine(std::string_view raw, int number, std::string& section, IniFile& ini) {
  // Measured before trimming, so outer blanks count towards the limit and an overlong comment is a
  // fault too.
  if (raw.size() > kMaxIniLine) {
    ini.problems.push_back({IniFault::kTooLong, number});
    return;
  }
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == ';' || line.front() == '#') return;
  if (line.front() == '[') {
    const size_t close = line.find(']');
    if (close == std::string_view::npos) {
      ini.problems.push_back({IniFault::kNotASetting, number});
      return;
    }
    // Text after the bracket is ignored.
    section = std::string(Trim(line.substr(1, close - 1)));
    ini.sections.push_back({section, number});
    return;
  }
  // The first separator of either kind wins: "a:b=c" gives key "a" and value "b=c".
  const size_t separator = line.find_first_of("=:");
  const std::string_view key =
      Trim(line.substr(0, separator == std::string_view::npos ? 0 : separator));
  if (separator == std::string_view::npos || key.empty()) {
    ini.problems.push_back({IniFault::kNotASetting, number});
    return;
  }
  const std::string_view value = Trim(WithoutComment(line.substr(separator + 1)));
  ini.settings.push_back({section, std::string(key), std::string(value), number});
}

}  // namespace

bool SameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for negative values, which a plain char above 127
  // can be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  // Overwritten by each match, so the last one wins, even across repeated headers of one section.
  std::optional<std::string> found;
  for (const IniSetting& s : settings)
    if (SameIniName(s.section, section) && SameIniName(s.key, key)) found = s.value;
  return found;
}

IniFile ParseIni(std::string_view text) {
  IniFile ini;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::string section;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    const size_t end = text.find_first_of(std::string_view("\r\n\0", 3), pos);
    const std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    // Blank and faulty lines count too, which keeps the numbers in step with the lines WithSetting
    // edits.
    ++number;
    if (end != std::string_view::npos && text[end] == '\0') {
      ini.problems.push_back({IniFault::kNulByte, number});
      break;
    }
    ReadLine(line, number, section, ini);
    if (end == std::string_view::npos) break;
    // CR LF is one line end; a lone CR or LF is one too.
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return ini;
}

}  // namespace gabline
