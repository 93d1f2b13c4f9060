// Placeholder: replaced by the real unit.
#include "dropfiles/getsys.h"
#include "sys/door_error.h"

namespace gabline {
void OpenDropFile(Door&, const std::string&, int) {}
// Placeholder choice so that the start-up can be built and tried.
DropFileKind DropFileKindFor(const std::string& p) {
  auto ends = [&](const std::string& e) { return p.size() >= e.size() && p.compare(p.size() - e.size(), e.size(), e) == 0; };
  if (ends("PCBOARD.SYS")) return kPcboardSys;
  if (ends("USERS.SYS")) return kUsersSys;
  if (ends("DOOR32.SYS")) return kDoor32Sys;
  if (ends("DOOR.SYS")) return kDoorSys;
  if (ends("CALLINFO.BBS")) return kCallinfoBbs;
  if ((p.size() > 12 ? p.substr(p.size() - 12) : p).find("DORINFO") != std::string::npos) return kDorinfoDef;
  if (ends("SFDOORS.DAT")) return kSfdoorsDat;
  if (ends("USERINFO.DAT")) return kUserinfoDat;
  if (ends("GTUSER.BBS")) return kGtuserBbs;
  if (ends("TRIBBS.SYS")) return kTribbsSys;
  return kNoDropFile;
}
void ReadDropFile(Door& door) { door.session.DropFileType = DropFileKindFor(door.session.DropFilePath); }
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
