// The door configuration file (up to six lines: the drop-file path, the BBS
// name, the sysop's first and last name, and for GTUSER.BBS the port and the
// node) and the environment tokens of its first line.
#pragma once

#include <string>
#include <vector>

#include "door/command_line.h"
#include "session/door.h"

namespace gabline {

// One token of the drop-file path and where its value comes from.
struct PathToken {
  const char* token;     // as written in the file, e.g. "%PCBNODE%"
  const char* variable;  // environment variable, or "" for the /NODE:n word
};

// The tokens in the order they are expanded: the four of the door's design,
// then those today's BBSes give (Synchronet's node directory, node number
// and control directory) and %NODE% from the command line's /NODE:n.
const std::vector<PathToken>& PathTokens();

// Replaces the first occurrence of each token (case ignored) by its value;
// an unset variable yields an empty text. `node_switch` is the /NODE:n value
// (kNoNodeSwitch: none given; it and 0, which names no node, leave the
// token empty).
// Each token that became empty adds a sentence to `empty_tokens` (when
// given) saying why, for the sysop log.
std::string ExpandPathTokens(const std::string& path, const EnvLookup& env, int node_switch,
                             std::vector<std::string>* empty_tokens = nullptr);

// Splits a text file into lines: CR LF or LF ends a line, no line carries
// its CR, a last line without an ending still counts.
std::vector<std::string> SplitTextLines(const std::string& text);

// Reads the configuration file into the record (lines 1-4 and, kept for
// GTUSER.BBS, lines 5 and 6 in `lines`): sets DropFilePath (upper case),
// DropFileOpenPath (as written), ConfigBbsName, SysopFirstName,
// SysopLastName and SysopName. A missing or unreadable file is a run-time
// error (DoorError) at `location`.
void ReadDoorConfig(Door& door, const std::string& config_path, const EnvLookup& env,
                    int node_switch, std::vector<std::string>& lines, int location);

}  // namespace gabline
