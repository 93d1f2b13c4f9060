// The drop-file readers: each fills the session record from the BBS's drop
// file at DropFilePath.
#pragma once

#include <string>

#include "door/door.h"

namespace gabline {

// Opens the drop file for reading or reports "Error reading System File!!"
// and error 53 with `location` (ends the door).
void OpenDropFile(Door& door, const std::string& path, int location);

// The kind of drop file an upper-cased path names, by the choice table of
// the start-up (PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS, DORINFO in
// the last 12 characters, SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS, TRIBBS.SYS,
// DOOR32.SYS); kNoDropFile for an unknown name.
DropFileKind DropFileKindFor(const std::string& upper_path);
// Runs the reader that DropFilePath names (for USERINFO.DAT the DOOR.SYS
// beside it first). Opens the file through its DropFileOpenPath.
void ReadDropFile(Door& door);

void ReadPcboardSys(Door& door);
void ReadUsersSys(Door& door);
void ReadPcboardDat(Door& door);
void ReadDoorSys(Door& door);
void ReadUserinfo(Door& door);
void ReadDorinfo(Door& door);
void ReadGtuser(Door& door);
void ReadSfdoors(Door& door);
void ReadTribbs(Door& door);
void ReadCallinfo(Door& door);
void ReadDoor32Sys(Door& door);

}  // namespace gabline
