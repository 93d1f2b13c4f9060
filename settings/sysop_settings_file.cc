/*
 * Turns the door directory's settings file into a SysopSettings and a list of complaints.
 * ReadSysopSettings finds and reads the file, passes the parsed text through ParseSysopSettings,
 * which applies the key table, and then loads the two name lists whose file names that step filled
 * in. A file that cannot be read adds a complaint and leaves the defaults or an empty list.
 */
#include "settings/sysop_settings_file.h"

#include "settings/setting_keys.h"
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
  // Text of blanks alone has no first position, and substr(npos) would throw. Otherwise b and e
  // are both part of the result: for "  Troll Face \r" they are 2 and 11, giving 10 characters
  // with the inner blank kept.
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Reads a name list the settings point at; a file that cannot be read is
// a complaint and an empty list.
std::vector<std::string> ReadList(FileSystem& fs, const std::string& door_dir,
                                  const std::string& key, const std::string& name,
                                  const std::string& without,
                                  std::vector<std::string>& complaints) {
  if (name.empty()) return {};
  const std::string path = FindInDir(fs, door_dir, name);
  std::string text;
  if (Status read = ReadSysopFile(fs, path, text, kListLimit); !read.ok()) {
    complaints.push_back(std::string(kSysopSettingsName) + ": " + key + " file " + path +
                         " cannot be read (" + read.text() + "); " + without);
    return {};
  }
  return ParseNameList(text);
}

}  // namespace

// The keys of [gabline]: every one optional, each with the door's own
// behaviour as its default.
std::vector<SettingKey> SysopSettingKeys(SysopSettings& s) {
  // The setters hold a reference to `s`, so the table must not outlive it. `fallback` is only text
  // for complaints and help; the value that really holds is the field's initial one in
  // SysopSettings, and the two have to be changed together. The ranges also keep the narrowing
  // casts exact: 32767 fits int32_t, 10080 fits int.
  return {
      {.name = "InactivitySeconds",
       .type = SettingType::kNumber,
       .low = 60,
       .high = 32767,
       .fallback = "15000",
       .help = "seconds without a key at a prompt before the caller is sent back to the BBS",
       .set = [&s](const SettingValue& v) { s.InactivitySeconds = int32_t(v.number); }},
      {.name = "AliasRule",
       .type = SettingType::kChoice,
       .choices = {"free", "bbs-when-empty", "bbs-only"},
       .fallback = "free",
       .help = "how a caller's chat name is chosen",
       .set =
           [&s](const SettingValue& v) {
             // Exact comparison works because ReadValue passes on the table's spelling. A choice
             // added to the row without a branch here would count as kFree.
             s.Alias = v.text == "bbs-only"         ? AliasRule::kBbsOnly
                       : v.text == "bbs-when-empty" ? AliasRule::kBbsWhenEmpty
                                                    : AliasRule::kFree;
           }},
      {.name = "BannedNames",
       .type = SettingType::kFileName,
       .fallback = "none",
       .help = "a file of names, one a line, turned away from the chat",
       .set = [&s](const SettingValue& v) { s.BannedNamesFile = v.text; }},
      {.name = "MaskedWords",
       .type = SettingType::kFileName,
       .fallback = "none",
       .help = "a file of words, one a line, shown as stars",
       .set = [&s](const SettingValue& v) { s.MaskedWordsFile = v.text; }},
      {.name = "LogMaxKB",
       .type = SettingType::kNumber,
       .low = 0,
       .high = int64_t(1) << 30,
       .fallback = "0: no limit",
       .help = "GABLINE.LOG becomes GABLINE.OLD past this many kilobytes",
       .set = [&s](const SettingValue& v) { s.LogMaxKB = v.number; }},
      {.name = "RecentLines",
       .type = SettingType::kNumber,
       .low = 0,
       .high = 100,
       .fallback = "0: off",
       .help = "how many recent lines a joining caller is shown",
       .set = [&s](const SettingValue& v) { s.RecentLines = int(v.number); }},
      {.name = "RecentMinutes",
       .type = SettingType::kNumber,
       .low = 1,
       .high = 10080,
       .fallback = "60",
       .help = "how old in minutes the recent lines shown may be",
       .set = [&s](const SettingValue& v) { s.RecentMinutes = int(v.number); }},
  };
}

std::vector<std::string> ParseNameList(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string entry = Trim(text.substr(pos, nl - pos));
    pos = nl + 1;
    // The entry is already trimmed, so an indented ";" or "#" line is a comment too, and entry[0]
    // is reached only when there is a first character.
    if (entry.empty() || entry[0] == ';' || entry[0] == '#') continue;
    out.push_back(entry);
  }
  return out;
}

SysopSettings ParseSysopSettings(const IniFile& ini, std::vector<std::string>& complaints) {
  SysopSettings settings;
  // With kKeepDefault `report.stop` stays empty, so the notices are the whole outcome.
  SettingsReport report = ReadSettings(ini, kSysopSettingsName, kSection,
                                       SysopSettingKeys(settings), SettingFaults::kKeepDefault);
  for (std::string& notice : report.notices) complaints.push_back(std::move(notice));
  return settings;
}

SysopSettingsReading ReadSysopSettings(FileSystem& fs, const std::string& door_dir) {
  SysopSettingsReading reading;
  const std::string path = FindInDir(fs, door_dir, kSysopSettingsName);
  FileInfo info;
  // A failing Stat counts as no file, without a complaint.
  if (fs.Stat(path, info) != 0 || !info.exists) return reading;
  reading.path = path;
  // Set before the read, so a file that exists but cannot be read still counts as found.
  reading.settings.Found = true;
  std::string text;
  if (Status read = ReadSysopFile(fs, path, text, kSettingsLimit); !read.ok()) {
    reading.complaints.push_back(std::string(kSysopSettingsName) + ": " + path +
                                 " cannot be read (" + read.text() +
                                 "); the door's own settings are used");
    return reading;
  }
  SysopSettings& s = reading.settings;
  s = ParseSysopSettings(ParseIni(text), reading.complaints);
  // The assignment above replaced the whole struct with one whose Found is false, so it has to be
  // set again.
  s.Found = true;
  s.BannedNames = ReadList(fs, door_dir, "BannedNames", s.BannedNamesFile, "nobody is banned",
                           reading.complaints);
  s.MaskedWords = ReadList(fs, door_dir, "MaskedWords", s.MaskedWordsFile, "no word is masked",
                           reading.complaints);
  return reading;
}

}  // namespace gabline
