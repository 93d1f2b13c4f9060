// Plain-text and ANSI screen files shown to the caller, with paging and
// stop keys.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"

namespace gabline {

void ShowAsciiFile(Door& door, std::string& name, int16_t endMode, int16_t option);
void ShowAnsiFile(Door& door, std::string& name, int16_t endMode, int16_t option);

}  // namespace gabline
