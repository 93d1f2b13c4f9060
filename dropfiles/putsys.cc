// Placeholder: replaced by the real unit.
#include "dropfiles/putsys.h"
#include "sys/door_error.h"

namespace gabline {
bool WriteDropFile(Door&) { return false; }
void WritePcboardSys(Door&) {}
void WriteUsersSys(Door&) {}
void WriteDoorSys(Door&) {}
void WriteCallinfo(Door&) {}
void WriteDorinfo(Door&) {}
void WriteSfdoors(Door&) {}
void WriteUserinfo(Door&) {}
void WriteTribbs(Door&) {}
}  // namespace gabline
