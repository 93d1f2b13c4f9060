// The readers of the text drop files: DOOR.SYS, USERINFO.DAT, DORINFOx.DEF,
// GTUSER.BBS, SFDOORS.DAT, TRIBBS.SYS, CALLINFO.BBS and DOOR32.SYS (their
// failures as in dropfiles/getsys.h). Each is a table of lines and fields,
// and a few rules where a line means more.
#pragma once

#include "session/door.h"

namespace gabline {

void ReadDoorSys(Door& door);
// ReadDoorSys on the DOOR.SYS in the directory of the USERINFO.DAT.
void ReadDoorSysBeside(Door& door);
void ReadUserinfo(Door& door);
void ReadDorinfo(Door& door);
void ReadGtuser(Door& door);
void ReadSfdoors(Door& door);
void ReadTribbs(Door& door);
void ReadCallinfo(Door& door);
// DOOR32.SYS: comm type, handle, baud, BBS id, user record, real name,
// alias, security level, minutes left (seconds when above 1440), emulation
// (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MAX), node. Nothing is written back.
void ReadDoor32Sys(Door& door);

}  // namespace gabline
