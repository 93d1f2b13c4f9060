// ScrSave: a copy of the local screen's 2000 cells, for a full-screen
// interlude (the sysop chat, the shell) to put back afterwards.
#pragma once

#include <cstdint>

#include "session/door.h"
#include "terminal/local_screen.h"

namespace gabline {

// Saves the local screen into `buffer` (one model screen: the page and the
// snow check of a real adapter do not apply).
void ScrSave(Door& door, ScreenBuffer& buffer, int16_t page, int16_t noSnowCheck);

}  // namespace gabline
