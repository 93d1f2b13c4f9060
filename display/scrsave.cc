// Placeholder: replaced by the real unit.
#include "display/clear_screen.h"
#include "sys/door_error.h"

namespace gabline {
void ScrSave(Door& door, ScreenBuffer& buffer, int16_t, int16_t) { door.local.CopyTo(buffer); }
}  // namespace gabline
