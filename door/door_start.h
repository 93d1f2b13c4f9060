// Start-up from the BBS: the command line, the configuration file, the drop
// file, the node lock, the status lines and the caller's line; and the ANSI
// detection.
#pragma once

#include <string>
#include <vector>

#include "door/command_line.h"
#include "session/door.h"

namespace gabline {

// Starts the door session from the command-line words (argv without the
// program name). Ends the door itself on the failures it reports.
void DoorStart(Door& door, const std::vector<std::string>& args);
// The same with the environment given (tests).
void DoorStartWithEnv(Door& door, const std::vector<std::string>& args, const EnvLookup& env);

// Asks the caller's terminal whether it understands ANSI; may set AnsiOn -1.
// Two tries of ESC "[6n", two seconds each; local mode is ANSI at once.
void DetectGraphics(Door& door);

// Location numbers that the start-up reports errors with.
inline constexpr int kLocConfigFile = 110;
inline constexpr int kLocNodeLock = 130;
inline constexpr int kLocChannelOpen = 140;

}  // namespace gabline
