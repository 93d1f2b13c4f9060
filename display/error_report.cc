// Placeholder: replaced by the real unit.
#include "display/error_report.h"
#include "door/door_exit.h"
#include "sys/door_error.h"

namespace gabline {
std::string ErrorMessage(int) { return "Undefined error"; }
void ErrorText(Door& door, int code, int line) { AppendErrorLog(door, code, line); ReleaseEnds(door); throw DoorEnded{0}; }
}  // namespace gabline
