// Clearing screens and lines on both ends, and saving the local screen.
#pragma once

#include <cstdint>

#include "session/door.h"
#include "terminal/local_screen.h"

namespace gabline {

// Clears the local and the remote screen; `back` is folded and stored back.
void ClearScreen(Door& door, int16_t& back);
inline void ClearScreen(Door& door) {
  int16_t back = 0;
  ClearScreen(door, back);
}

// Clears from (row, col) to the end of the line on both ends.
void ClrEol(Door& door, int16_t row, int16_t col, int16_t back);

// Saves the local screen into `buffer`.
void ScrSave(Door& door, ScreenBuffer& buffer, int16_t page, int16_t noSnowCheck);

}  // namespace gabline
