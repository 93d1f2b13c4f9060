// Reading GABLINE.INI: the [gabline] section into the sysop's settings, and
// the name lists its BannedNames and MaskedWords keys point at. Nothing
// here stops the door: every key the door cannot use is a complaint for the
// sysop log and keeps its default, so a mistyped line costs one setting.
#pragma once

#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "settings/setting_keys.h"
#include "settings/sysop_settings.h"
#include "sys/file_system.h"

namespace gabline {

// The keys of [gabline] as a table whose setters fill `s`.
std::vector<SettingKey> SysopSettingKeys(SysopSettings& s);

// The settings of an already parsed file; `complaints` gets one line per
// unknown key, bad value, line it cannot read or key outside [gabline].
SysopSettings ParseSysopSettings(const IniFile& ini, std::vector<std::string>& complaints);

// What start-up reads from the door directory.
struct SysopSettingsReading {
  SysopSettings settings;
  std::string path;  // the file found (any case), empty when there is none
  std::vector<std::string> complaints;
};

// Finds GABLINE.INI in `door_dir` in any case and reads it with its name
// lists. No file: the defaults and no complaint.
SysopSettingsReading ReadSysopSettings(FileSystem& fs, const std::string& door_dir);

// The entries of a one-entry-a-line file: blanks trimmed, blank lines and
// lines starting with ";" or "#" left out, CR LF or LF.
std::vector<std::string> ParseNameList(std::string_view text);

}  // namespace gabline
