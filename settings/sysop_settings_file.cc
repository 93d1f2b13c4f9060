#include "settings/sysop_settings_file.h"

#include <cctype>
#include <charconv>
#include <functional>

#include "sys/file_services.h"
#include "sys/sysop_file_links.h"

namespace gabline {
namespace {

constexpr const char* kSection = "gabline";
// Settings and name lists are a few lines; anything bigger is not one.
constexpr size_t kSettingsLimit = 64u << 10;
constexpr size_t kListLimit = 1u << 20;

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A whole number from `low` to `high`, digits only.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// A file of the door directory: a plain name, never a path that leads out
// of it (the file is read by every node of every account).
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

struct Reader {
  SysopSettings& s;
  std::vector<std::string>& complaints;

  void Bad(const std::string& key, const std::string& value, const std::string& rule,
           const std::string& fallback) {
    complaints.push_back(std::string(kSysopSettingsName) + ": " + key + "=" + value + " is not " +
                         rule + "; " + fallback);
  }

  void Number(const std::string& key, const std::string& value, int64_t low, int64_t high,
              const std::function<void(int64_t)>& set, const std::string& fallback) {
    int64_t n = 0;
    if (ParseNumber(value, low, high, n))
      set(n);
    else
      Bad(key, value, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
          fallback);
  }

  void FileName(const std::string& key, const std::string& value, std::string& field) {
    if (IsPlainName(value))
      field = value;
    else
      Bad(key, value, "a file name in the door directory", "no file is used");
  }

  void Key(const std::string& key, const std::string& value) {
    if (value.empty()) return;  // a key left blank keeps its default
    const std::string k = Lower(key);
    if (k == "inactivityseconds") {
      Number(
          "InactivitySeconds", value, 60, 32767,
          [&](int64_t n) { s.InactivitySeconds = int32_t(n); }, "the door's own limit is used");
    } else if (k == "aliasrule") {
      const std::string v = Lower(value);
      if (v == "free")
        s.Alias = AliasRule::kFree;
      else if (v == "bbs-when-empty")
        s.Alias = AliasRule::kBbsWhenEmpty;
      else if (v == "bbs-only")
        s.Alias = AliasRule::kBbsOnly;
      else
        Bad("AliasRule", value, "free, bbs-when-empty or bbs-only", "free is used");
    } else if (k == "bannednames") {
      FileName("BannedNames", value, s.BannedNamesFile);
    } else if (k == "maskedwords") {
      FileName("MaskedWords", value, s.MaskedWordsFile);
    } else if (k == "logmaxkb") {
      Number(
          "LogMaxKB", value, 0, int64_t(1) << 30, [&](int64_t n) { s.LogMaxKB = n; },
          "the log is not limited");
    } else if (k == "recentlines") {
      Number(
          "RecentLines", value, 0, 100, [&](int64_t n) { s.RecentLines = int(n); },
          "recent lines stay off");
    } else if (k == "recentminutes") {
      Number(
          "RecentMinutes", value, 1, 10080, [&](int64_t n) { s.RecentMinutes = int(n); },
          "60 minutes are used");
    } else {
      complaints.push_back(std::string(kSysopSettingsName) + ": unknown key " + key +
                           " in [gabline]; ignored");
    }
  }
};

// Reads a name list the settings point at; a file that cannot be read is
// a complaint and an empty list.
std::vector<std::string> ReadList(FileSystem& fs, const std::string& door_dir,
                                  const std::string& key, const std::string& name,
                                  const std::string& without,
                                  std::vector<std::string>& complaints) {
  if (name.empty()) return {};
  const std::string path = FindInDir(fs, door_dir, name);
  std::string text;
  if (std::string why = ReadSysopFile(fs, path, text, kListLimit); !why.empty()) {
    complaints.push_back(std::string(kSysopSettingsName) + ": " + key + " file " + path +
                         " cannot be read (" + why + "); " + without);
    return {};
  }
  return ParseNameList(text);
}

}  // namespace

std::vector<std::string> ParseNameList(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string entry = Trim(text.substr(pos, nl - pos));
    pos = nl + 1;
    if (entry.empty() || entry[0] == ';' || entry[0] == '#') continue;
    out.push_back(entry);
  }
  return out;
}

SysopSettings ParseSysopSettings(const IniFile& ini, std::vector<std::string>& complaints) {
  SysopSettings settings;
  for (const std::string& error : ini.errors)
    complaints.push_back(std::string(kSysopSettingsName) + " " + error + "; ignored");
  Reader reader{settings, complaints};
  for (const auto& [section, keys] : ini.sections) {
    if (section == kSection) {
      for (const auto& [key, value] : keys) reader.Key(key, value);
    } else if (section.empty()) {
      for (const auto& entry : keys)
        complaints.push_back(std::string(kSysopSettingsName) + ": key " + entry.first +
                             " stands before [gabline]; ignored");
    } else {
      complaints.push_back(std::string(kSysopSettingsName) + ": section [" + section +
                           "] is not one of the door's; ignored");
    }
  }
  return settings;
}

SysopSettingsReading ReadSysopSettings(FileSystem& fs, const std::string& door_dir) {
  SysopSettingsReading reading;
  const std::string path = FindInDir(fs, door_dir, kSysopSettingsName);
  FileInfo info;
  if (fs.Stat(path, info) != 0 || !info.exists) return reading;
  reading.path = path;
  reading.settings.Found = true;
  std::string text;
  if (std::string why = ReadSysopFile(fs, path, text, kSettingsLimit); !why.empty()) {
    reading.complaints.push_back(std::string(kSysopSettingsName) + ": " + path +
                                 " cannot be read (" + why + "); the door's own settings are used");
    return reading;
  }
  SysopSettings& s = reading.settings;
  s = ParseSysopSettings(ParseIni(text), reading.complaints);
  s.Found = true;
  s.BannedNames = ReadList(fs, door_dir, "BannedNames", s.BannedNamesFile, "nobody is banned",
                           reading.complaints);
  s.MaskedWords = ReadList(fs, door_dir, "MaskedWords", s.MaskedWordsFile, "no word is masked",
                           reading.complaints);
  return reading;
}

}  // namespace gabline
