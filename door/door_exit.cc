// Placeholder: replaced by the real unit.
#include "door/door_exit.h"
#include "sys/door_error.h"

namespace gabline {
void DoorExit(Door& door, std::string) { ReleaseEnds(door); throw DoorEnded{0}; }
void ReleaseEnds(Door& door) { door.io.console->Shutdown(); }
void AppendErrorLog(Door&, int, int) {}
void SysopLog(Door&, const std::string&) {}
}  // namespace gabline
