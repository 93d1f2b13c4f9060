// The PCBoard readers: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the caller's
// record of the PCBoard user file (their failures as in dropfiles/getsys.h).
// Each record is kept whole in the session record so that the writers put
// back every byte they do not name.
#pragma once

#include "session/door.h"

namespace gabline {

void ReadPcboardSys(Door& door);
void ReadUsersSys(Door& door);
// PCBOARD.DAT (PCBDAT, else beside the drop file): UsersFilePath (line 29)
// and the sysop flag of line 78.
void ReadPcboardDat(Door& door);

}  // namespace gabline
