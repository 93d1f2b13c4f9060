// Placeholder: replaced by the real unit.
#include "door/door_start.h"
#include "sys/door_error.h"

namespace gabline {
void DoorStart(Door&, const std::vector<std::string>&) {}
void DetectGraphics(Door&) {}
}  // namespace gabline
