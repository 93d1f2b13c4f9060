// Placeholder: replaced by the real unit.
#include "door/terminal_io.h"
#include "door/door_exit.h"
#include "sys/door_error.h"

namespace gabline {
void PollKeys(Door& door) { door.input.KeyString.clear(); }
void SetKeyCode(Door& door, const std::string& key) { std::string k = key + std::string(2, '\0'); door.input.KeyCode = int16_t(uint8_t(k[0]) | (uint8_t(k[1]) << 8)); }
void PurgeComm(Door& door, int16_t) { door.io.channel->ComPurge(); }
void CarrierLost(Door& door) { DoorExit(door, "N"); }
bool CarrierGone(Door& door) { return door.hangup_requested || door.io.channel->ComCarrierLost(); }
void PressEnter(Door&) {}
void PressEnterOrExit(Door&) {}
int32_t SecondsSinceMidnight(Door& door) { return door.io.clock->Now().SecondsSinceMidnight(); }
void ScreenReplay(Door&, const ScreenBuffer&) {}
}  // namespace gabline
