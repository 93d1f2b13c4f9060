#include "settings/ini_file.h"

#include <ini.h>

#include <cctype>

namespace gabline {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int OnEntry(void* user, const char* section, const char* name, const char* value) {
  auto* ini = static_cast<IniFile*>(user);
  if (name == nullptr) {  // a section header alone
    ini->sections[Lower(section)];
    return 1;
  }
  ini->sections[Lower(section)][Lower(name)] = value ? value : "";
  return 1;
}

// Blank, a comment, a [section] or a key with "=" or ":", as inih reads them.
bool IsReadable(std::string_view line) {
  size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return true;
  char c = line[first];
  if (c == ';' || c == '#') return true;
  if (c == '[') return line.find(']', first) != std::string_view::npos;
  return line.find_first_of("=:") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  auto s = sections.find(Lower(section));
  if (s == sections.end()) return std::nullopt;
  auto k = s->second.find(Lower(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

IniFile ParseIni(std::string_view text) {
  IniFile ini;
  // inih reads a C string: a NUL would silently end the file there.
  size_t nul = text.find('\0');
  std::string whole(text.substr(0, nul));
  ini_parse_string(whole.c_str(), OnEntry, &ini);
  // inih reports only the first line it cannot read; name every one.
  int number = 0;
  size_t pos = 0;
  while (pos < whole.size()) {
    size_t nl = whole.find('\n', pos);
    std::string_view line(whole.data() + pos, (nl == std::string::npos ? whole.size() : nl) - pos);
    pos = nl == std::string::npos ? whole.size() : nl + 1;
    ++number;
    if (!IsReadable(line))
      ini.errors.push_back("line " + std::to_string(number) +
                           ": not a [section], key=value or comment");
  }
  if (nul != std::string_view::npos)
    ini.errors.push_back("line " + std::to_string(number + 1) +
                         ": holds a NUL byte; the rest is ignored");
  return ini;
}

}  // namespace gabline
