// The drop-file writers: on exit the drop file is written back with the
// time used and the sysop's changes, by the writer DropFileType selects.
//
// The text formats are written from the record by their line tables with
// the line ends the file came with (each line its own end, an added line
// the end of the last line read, no end after the last line when the file
// had none). A line whose value the call did not change and whose text as
// read says that value (blanks around it aside), or whose number did not
// fit its field, goes back exactly as it came. The PCBoard records go back
// as read with only their named fields replaced, and a field whose bytes
// already read as its value is left as it is.
//
// A per-call drop file is written complete under a temporary name in its
// directory, with the original's mode, and renamed over the old one; where
// a rename cannot keep the file as it was (directory not writable, another
// owner, a symbolic link, more than one name) it is rewritten in place. The
// PCBoard user file, shared by every node, gets its one record written in
// place. Everything is built before anything is written, so a field that
// does not fit (a security level or page length outside 0..255 for a byte)
// fails with error 6 before any file is touched. Failures throw DoorError
// (errno's error number) at location 200 + DropFileType, 220 for the user
// file, 221 for the PCBOARD.SYS beside USERS.SYS.
#pragma once

#include "session/door.h"

namespace gabline {

// Writes the drop file back by the writer the format table
// (dropfiles/drop_formats.h) gives DropFileType and returns true; returns
// false when there is none (no format, GTUSER.BBS, DOOR32.SYS).
bool WriteDropFile(Door& door);

void WritePcboardSys(Door& door);
void WriteUsersSys(Door& door);
void WriteDoorSys(Door& door);
void WriteCallinfo(Door& door);
void WriteDorinfo(Door& door);
void WriteSfdoors(Door& door);
void WriteUserinfo(Door& door);
void WriteTribbs(Door& door);

// The text of a text drop file as its writer would write it now.
std::string DropFileText(const SessionRecord& s, int type);

}  // namespace gabline
