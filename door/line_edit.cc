// Placeholder: replaced by the real unit.
#include "door/line_edit.h"
#include "sys/door_error.h"

namespace gabline {
void LineEdit(Door& door, int16_t, int32_t, int16_t, int16_t, int16_t, std::string, int16_t, int16_t, int16_t, int16_t, int16_t) { door.input.KeyString.clear(); }
void SysopChat(Door&) {}
void SysopShell(Door&) {}
}  // namespace gabline
