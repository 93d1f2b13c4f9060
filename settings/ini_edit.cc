#include "settings/ini_edit.h"

#include <vector>

#include "settings/ini_file.h"

namespace gabline {
namespace {

// One line of the file and the end it had ("" for a last line without one).
struct RawLine {
  std::string_view text;
  std::string_view end;
};

// The lines as the INI reader counts them: CR LF, LF or a lone CR each end
// one.
std::vector<RawLine> RawLines(std::string_view text) {
  std::vector<RawLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(pos), ""});
      break;
    }
    const size_t width = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(pos, end - pos), text.substr(end, width)});
    pos = end + width;
  }
  return lines;
}

}  // namespace

std::string WithSetting(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::vector<RawLine> lines = RawLines(text);
  const std::string_view eol =
      !lines.empty() && !lines.front().end.empty() ? lines.front().end : std::string_view("\r\n");
  const std::string setting = std::string(key) + "=" + std::string(value);
  const IniFile ini = ParseIni(text);
  int replace = 0;  // 1-based line numbers, as the reader gives them
  for (const IniSetting& s : ini.settings)
    if (SameIniName(s.section, section) && SameIniName(s.key, key)) replace = s.line;
  int after = 0;
  if (replace == 0) {
    for (const IniSection& s : ini.sections) {
      if (!SameIniName(s.name, section)) continue;
      after = s.line;
      break;
    }
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = int(i) + 1;
    if (number == replace) {
      out += setting;
    } else {
      out += lines[i].text;
    }
    out += lines[i].end;
    if (number == after) {
      if (lines[i].end.empty()) out += eol;
      out += setting + std::string(eol);
    }
  }
  if (replace == 0 && after == 0) {
    if (!out.empty() && lines.back().end.empty()) out += eol;
    out += "[" + std::string(section) + "]" + std::string(eol) + setting + std::string(eol);
  }
  return out;
}

}  // namespace gabline
