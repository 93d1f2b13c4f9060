// Placeholder: replaced by the real unit.
#include "door/time_limits.h"
#include "sys/door_error.h"

namespace gabline {
void CheckTimeLimits(Door&, int32_t&) {}
bool HandleSysopKey(Door&) { return false; }
void ToggleLocalDisplay(Door&) {}
}  // namespace gabline
