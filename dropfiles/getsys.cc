// Placeholder: replaced by the real unit.
#include "dropfiles/getsys.h"
#include "sys/door_error.h"

namespace gabline {
void OpenDropFile(Door&, const std::string&, int) {}
void ReadPcboardSys(Door&) {}
void ReadUsersSys(Door&) {}
void ReadPcboardDat(Door&) {}
void ReadDoorSys(Door&) {}
void ReadUserinfo(Door&) {}
void ReadDorinfo(Door&) {}
void ReadGtuser(Door&) {}
void ReadSfdoors(Door&) {}
void ReadTribbs(Door&) {}
void ReadCallinfo(Door&) {}
void ReadDoor32Sys(Door&) {}
}  // namespace gabline
