// The marks that tell one drop-file format from another, for a file
// configured as one format that plainly is another: a DOOR32.SYS named as
// DOOR.SYS would be read as garbage (and written back as a DOOR.SYS of
// garbage over the BBS's file), a DOOR.SYS named as DOOR32.SYS would send
// the door to a COM port. The readers stay lenient otherwise: a short file,
// or a line without the number it should hold, is no mark.
#pragma once

#include <string>

#include "dropfiles/drop_text.h"

namespace gabline {

// What does not fit a DOOR.SYS: line 1 is not a COM port ("COM1:", "COM0:",
// "COM4", or "LOCAL") and the file has fewer than 20 lines, such as
// "has 11 lines and line 1 is \"2\": is it a DOOR32.SYS?". Empty when it
// may be one (an empty file too).
std::string NotADoorSys(const TextLines& text);

// What does not fit a DOOR32.SYS: line 1 is not its comm type 0, 1 or 2,
// such as "has \"COM1:\" on line 1, not a comm type 0, 1 or 2: is it a
// DOOR.SYS?". Empty when it may be one (an empty file too).
std::string NotADoor32Sys(const TextLines& text);

}  // namespace gabline
