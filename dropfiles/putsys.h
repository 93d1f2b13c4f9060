// The drop-file writers: on exit the drop file is written back with the
// time used and the sysop's changes, by the writer DropFileType selects.
#pragma once

#include "door/door.h"

namespace gabline {

// Writes the drop file back by DropFileType. Returns false when the type has
// no writer (the caller shows "Error writing System File!!" where due).
bool WriteDropFile(Door& door);

void WritePcboardSys(Door& door);
void WriteUsersSys(Door& door);
void WriteDoorSys(Door& door);
void WriteCallinfo(Door& door);
void WriteDorinfo(Door& door);
void WriteSfdoors(Door& door);
void WriteUserinfo(Door& door);
void WriteTribbs(Door& door);

}  // namespace gabline
