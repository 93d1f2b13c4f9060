// The sysop's settings from GABLINE.INI in the door directory, read once at
// start-up. Every field holds the door's own behaviour until the file says
// otherwise, so a door directory without the file behaves as it always did.
// GABLINE.INI holds no secret: every node of every account reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gabline {

// How a caller's chat name is chosen.
enum class AliasRule {
  kFree,          // the caller types any alias (the door's own behaviour)
  kBbsWhenEmpty,  // an empty entry takes the caller's BBS name
  kBbsOnly,       // the BBS name, no prompt
};

struct SysopSettings {
  // True when the door directory has a settings file: only then are the
  // callers' names checked and marked, so a door without one behaves as
  // it always did.
  bool Found = false;
  // Seconds without a key before the call ends; unset: the door's own limit.
  std::optional<int32_t> InactivitySeconds;
  AliasRule Alias = AliasRule::kFree;
  // Files in the door directory, one entry a line; empty: none.
  std::string BannedNamesFile;
  std::string MaskedWordsFile;
  // What those files held, read once at start-up: blanks trimmed, blank
  // lines and comment lines (";" or "#" first) left out.
  std::vector<std::string> BannedNames;
  std::vector<std::string> MaskedWords;
  // GABLINE.LOG is rotated to GABLINE.OLD past this size; 0: no limit.
  int64_t LogMaxKB = 0;
  // Recent lines shown to a joining caller: how many (0: off) and how old.
  int RecentLines = 0;
  int RecentMinutes = 60;
};

inline constexpr const char* kSysopSettingsName = "GABLINE.INI";

}  // namespace gabline
