// Clearing screens and lines on both ends, and saving the local screen.
#pragma once

#include <cstdint>

#include "display/clreol.h"
#include "display/scrsave.h"
#include "session/door.h"
#include "terminal/local_screen.h"

namespace gabline {

// Clears the local and the remote screen; `back` is folded and stored back.
void ClearScreen(Door& door, int16_t& back);
inline void ClearScreen(Door& door) {
  int16_t back = 0;
  ClearScreen(door, back);
}

}  // namespace gabline
