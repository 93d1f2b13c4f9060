// ClrEol: clears from a position to the end of the line on both ends, in
// the given background, and puts the cursor back where the colour writer
// had it.
#pragma once

#include <cstdint>

#include "session/door.h"

namespace gabline {

// Clears from (row, col) to the end of the line on both ends; a position
// off the 80 x 23 session screen does nothing.
void ClrEol(Door& door, int16_t row, int16_t col, int16_t back);

}  // namespace gabline
