// Placeholder: replaced by the real unit.
#include "chat/chat_session.h"
#include "door/door_start.h"
#include "door/door_exit.h"
#include "sys/door_error.h"

namespace gabline {
void RunChat(Door& door, const std::vector<std::string>& args) { DoorStart(door, args); DoorExit(door, "Y"); }
}  // namespace gabline
