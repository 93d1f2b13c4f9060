// The line layouts of the text drop files as the writers put them back: one
// function per format turning the session record into the file's lines
// (the format table, dropfiles/drop_formats.h, names which is whose).
#pragma once

#include <string>
#include <vector>

#include "session/session_record.h"

namespace gabline {

std::vector<std::string> DoorSysLines(const SessionRecord& s);
std::vector<std::string> UserinfoLines(const SessionRecord& s);
std::vector<std::string> DorinfoLines(const SessionRecord& s);
std::vector<std::string> SfdoorsLines(const SessionRecord& s);
std::vector<std::string> TribbsLines(const SessionRecord& s);
std::vector<std::string> CallinfoLines(const SessionRecord& s);

// The CALLINFO.BBS speed code of a connect speed ("2400" 0, "300" 1, "1200"
// 2, "9600" 3, "19200" 4, "LOCAL" 5); any other speed is written as held,
// which is the line as read.
std::string CallinfoSpeedCode(const std::string& connect_speed);

}  // namespace gabline
