// A sysop's INI file (GABLINE.INI, BRIDGE.INI) as sections of keys and
// values. Section and key names are compared without regard to case (they
// are kept in lower case); values are kept as written, blanks around them
// trimmed. A line the parser cannot read is kept as a numbered complaint, so
// the caller can name it in the sysop log and go on with the rest.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

struct IniFile {
  // section (lower case) -> key (lower case) -> value; keys before the first
  // section header sit under "".
  std::map<std::string, std::map<std::string, std::string>> sections;
  // "line 7: ..." for every line that could not be read.
  std::vector<std::string> errors;

  // The value of `key` in `section` (any case), if the file has it.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
};

// Reads INI text (CR LF or LF lines, ";" or "#" comments).
IniFile ParseIni(std::string_view text);

}  // namespace gabline
