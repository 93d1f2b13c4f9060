// The line layouts of the text drop files as the writers put them back: one
// function per format turning the session record into the file's lines.
#pragma once

#include <string>
#include <vector>

#include "session/session_record.h"

namespace gabline {

// The lines the writer of `type` (DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF,
// SFDOORS.DAT, USERINFO.DAT, TRIBBS.SYS) makes of `s`; empty for a type
// that is not a text format with a writer.
std::vector<std::string> DropLinesFor(int type, const SessionRecord& s);

// The CALLINFO.BBS speed code of a connect speed ("2400" 0, "300" 1, "1200"
// 2, "9600" 3, "19200" 4, "LOCAL" 5); any other speed is written as held,
// which is the line as read.
std::string CallinfoSpeedCode(const std::string& connect_speed);

}  // namespace gabline
