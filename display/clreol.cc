// Placeholder: replaced by the real unit.
#include "display/clear_screen.h"
#include "sys/door_error.h"

namespace gabline {
void ClrEol(Door&, int16_t, int16_t, int16_t) {}
}  // namespace gabline
