// A sysop's INI file (GABLINE.INI, BRIDGE.INI) as its sections and
// settings, each with the line it stands on, so every complaint can name
// the line. The reader is our own, small on purpose: it sees every line
// whole, so a line too long is refused whole instead of being cut into a
// comment and a setting.
//
// The rules: lines end at CR LF, LF or a lone CR; a UTF-8 byte-order mark
// before the first line is skipped; blanks around names and values are
// trimmed; a line whose first character is ";" or "#" is a comment, and in
// a value a ";" after a blank starts one ("Port = 6697 ; the TLS port");
// "[name]" starts a section; a setting is "key = value" or "key: value". A
// line that is none of these, or longer than kMaxIniLine, is a fault of
// its line and sets nothing; a NUL byte ends the file there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

// The longest line read, in bytes (its line end not counted).
inline constexpr size_t kMaxIniLine = 1024;

struct IniSection {
  std::string name;  // as written, blanks trimmed
  int line = 0;
};

struct IniSetting {
  std::string section;  // the section it stands in, as written; "" before any
  std::string key;      // as written
  std::string value;    // blanks and an inline comment removed
  int line = 0;
};

enum class IniFault {
  kNotASetting,  // neither blank, a comment, a [section] nor a setting
  kTooLong,      // longer than kMaxIniLine: ignored whole
  kNulByte,      // a NUL byte: this line and the rest are ignored
};

struct IniProblem {
  IniFault fault;
  int line = 0;
};

struct IniFile {
  std::vector<IniSection> sections;  // in file order
  std::vector<IniSetting> settings;  // in file order
  std::vector<IniProblem> problems;  // in file order

  // The value the last line of `key` in `section` gave (names in any
  // case), if the file has one.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
};

IniFile ParseIni(std::string_view text);

// True when two section or key names are the same without regard to case.
bool SameIniName(std::string_view a, std::string_view b);

}  // namespace gabline
