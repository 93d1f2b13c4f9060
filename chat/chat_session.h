// One caller's visit to the chat: the program's main flow.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"

namespace gabline {

// Runs the whole visit; returns only by DoorEnded (thrown by DoorExit or
// ErrorText).
void RunChat(Door& door, const std::vector<std::string>& args);

}  // namespace gabline
