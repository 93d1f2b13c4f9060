// The door's command line as words: the configuration path or LOCAL first,
// then switches that each must be a whole word. Paths under /usr/local, a
// directory such as /srv/fdoors or a caller's name on the line can never
// switch on local mode or a channel by accident.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/text.h"

namespace gabline {

// Looks up an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The process environment.
std::optional<std::string> ProcessEnv(const std::string& name);

struct CommandLine {
  std::vector<std::string> Words;  // split at blanks, as written
  std::string ConfigPath;          // first word as written ("" when none)
  bool LocalStart = false;         // first word exactly LOCAL (case ignored)
  bool UseFossil = false;          // a later word exactly /FD
  int16_t ComIrq = 0;              // /n or *n (one or two digits), or %IRQ%
  // Telnet handling of a socket caller: -1 not given (the drop file decides),
  // 0 raw (/RAW), 1 telnet (/TELNET).
  int TelnetSwitch = -1;
  bool Utf8Output = false;  // /UTF8 or /UTF-8
  int NodeSwitch = -1;      // /NODE:n, the value of the %NODE% token (kNoNodeSwitch: none)
};

// NodeSwitch when the command line has no /NODE:n word.
inline constexpr int kNoNodeSwitch = -1;

// Splits the arguments (each may itself hold blanks) into words and reads
// the switches. Words are compared upper-cased; paths keep their case.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const EnvLookup& env);

// True when the first word is exactly LOCAL (case ignored): only this makes
// the terminal the sysop's.
bool IsLocalStart(const std::vector<std::string>& words);

// The integer value of the leading digits of `text` (blanks skipped), as
// the door's design reads numbers: 0 when it starts with no digit.
int LeadingNumber(const std::string& text);

}  // namespace gabline
