// The keys of a settings file as one table (name, type, range, default,
// help), and the one reader that applies such a table to a section of an
// INI file. GABLINE.INI and BRIDGE.INI are both read through it, so both
// name an unknown key or a bad value in the same words (the file, the line,
// the key and, unless the key is secret, the value) and read numbers by one
// rule (digits only). What a fault does stays with the file: GABLINE.INI
// logs it and keeps the key's default; BRIDGE.INI stops the bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"

namespace gabline {

enum class SettingType {
  kNumber,    // a whole number from `low` to `high`, digits only
  kSwitch,    // on or off (also yes/no, true/false, 1/0)
  kChoice,    // one of `choices`, in any case
  kText,      // up to `high` characters, no control characters; `fits` may ask more
  kFileName,  // a file of the door directory: a plain name, never a path
};

// A good value as the table's setter receives it.
struct SettingValue {
  int64_t number = 0;  // kNumber
  bool on = false;     // kSwitch
  std::string text;    // kText, kFileName; kChoice: the choice as the table spells it
};

struct SettingKey {
  std::string_view name;  // as the help spells it; the file may use any case
  SettingType type = SettingType::kText;
  int64_t low = 0;
  int64_t high = 0;
  std::vector<std::string_view> choices = {};
  // kText: what a good value is, in the complaint's words ("a host name"),
  // and the test of it; without them any text the type allows.
  std::string_view rule = {};
  std::function<bool(std::string_view)> fits = {};
  // The value a key left out (or left blank) keeps, as the help says it
  // ("15000", "free", "none"); empty for a key that must be given.
  std::string_view fallback = {};
  std::string_view help = {};
  bool required = false;
  bool secret = false;  // never quoted in a complaint (a password)
  std::function<void(const SettingValue&)> set = {};
};

// What a fault of the file does.
enum class SettingFaults {
  kKeepDefault,  // every complaint is a notice; a bad value keeps the default
  kStop,         // the first complaint stops (a line too long is a notice)
};

struct SettingsReport {
  std::vector<std::string> notices;  // lines for the sysop log
  std::string stop;                  // why the file cannot be used; empty: it can
};

// Applies `keys` to section `section` of `ini`: each key's last line
// counts; a blank value is a key left out. `file` names the file in every
// complaint ("GABLINE.INI line 4: RecentLines=500 is not a whole number
// from 0 to 100; it keeps its default (0: off)").
SettingsReport ReadSettings(const IniFile& ini, std::string_view file, std::string_view section,
                            const std::vector<SettingKey>& keys, SettingFaults faults);

// What a good value of `key` is, in the complaints' words ("a whole number
// from 1 to 100", "on or off"), also for a help text.
std::string SettingRule(const SettingKey& key);

}  // namespace gabline
