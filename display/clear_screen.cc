// Placeholder: replaced by the real unit.
#include "display/clear_screen.h"
#include "sys/door_error.h"

namespace gabline {
void ClearScreen(Door& door, int16_t& back) { back = 0; door.screen.CursorRow = 1; door.screen.CursorCol = 1; }
}  // namespace gabline
