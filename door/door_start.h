// Start-up from the BBS: the command line, the configuration file, the drop
// file, the status lines and the caller's line; and the ANSI detection.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"

namespace gabline {

// Starts the door session from the command-line words (argv without the
// program name). Ends the door itself on the failures it reports.
void DoorStart(Door& door, const std::vector<std::string>& args);
// Asks the caller's terminal whether it understands ANSI; may set AnsiOn -1.
void DetectGraphics(Door& door);

}  // namespace gabline
