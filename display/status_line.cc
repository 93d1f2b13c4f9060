// Placeholder: replaced by the real unit.
#include "display/status_line.h"
#include "sys/door_error.h"

namespace gabline {
void StatusLine(Door& door) { UpdateTimeCounters(door); }
void UpdateTimeCounters(Door&) {}
void SysopKeyLine(Door&) {}
}  // namespace gabline
