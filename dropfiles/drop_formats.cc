/*
 * Ties each drop-file format to the functions that read and write it, and finds the entry for a
 * path or a kind. Both lookups walk one constant table and hand out a pointer into it, or nullptr
 * when no row fits; the reader and writer are then reached through that row's function pointers. A
 * null function pointer carries meaning: no writer means nothing goes back at the end of the call,
 * and no line function means there are no text lines to build. The table never changes, so a
 * returned row stays valid for the whole run.
 */
#include "dropfiles/drop_formats.h"

#include "dropfiles/drop_lines.h"
#include "dropfiles/drop_locations.h"
#include "dropfiles/format_marks.h"
#include "dropfiles/putsys.h"
#include "dropfiles/read_pcboard.h"
#include "dropfiles/read_text.h"

namespace gabline {
namespace {

// USERINFO.DAT stands beside a DOOR.SYS that holds the rest of the call.
void ReadUserinfoWithDoorSys(Door& door) {
  // DOOR.SYS goes first, so a field that both readers set ends up with the value from
  // USERINFO.DAT.
  ReadDoorSysBeside(door);
  ReadUserinfo(door);
}

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test has to come first: with a 3-character text and an 8-character end the
  // subtraction would wrap round and substr would throw std::out_of_range.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// In the order a path's name is tried: the start-up's choice table.
const DropFormat kFormats[] = {
    {.kind = kPcboardSys,
     .name = "PCBOARD.SYS",
     .read = ReadPcboardSys,
     .write = WritePcboardSys,
     .open_location = kLocOpenPcboardSys,
     .read_location = kLocReadPcboardSys},
    {.kind = kUsersSys,
     .name = "USERS.SYS",
     .read = ReadUsersSys,
     .write = WriteUsersSys,
     .read_location = kLocReadUsersSys},
    {.kind = kDoorSys,
     .name = "DOOR.SYS",
     .read = ReadDoorSys,
     .write = WriteDoorSys,
     .lines_read = 52,
     .lines_written = DoorSysLines,
     .open_location = kLocOpenDoorSys,
     .read_location = kLocReadDoorSys,
     .other_format = NotADoorSys},
    {.kind = kCallinfoBbs,
     .name = "CALLINFO.BBS",
     .read = ReadCallinfo,
     .write = WriteCallinfo,
     .lines_read = 36,
     .lines_written = CallinfoLines,
     .open_location = kLocOpenCallinfo,
     .read_location = kLocReadCallinfo},
    {.kind = kDorinfoDef,
     .name = "DORINFO",
     .read = ReadDorinfo,
     .write = WriteDorinfo,
     .lines_read = 13,
     .lines_written = DorinfoLines,
     .open_location = kLocOpenDorinfo,
     .read_location = kLocReadDorinfo},
    {.kind = kSfdoorsDat,
     .name = "SFDOORS.DAT",
     .read = ReadSfdoors,
     .write = WriteSfdoors,
     .lines_read = 33,
     .lines_written = SfdoorsLines,
     .open_location = kLocOpenSfdoors,
     .read_location = kLocReadSfdoors},
    {.kind = kUserinfoDat,
     .name = "USERINFO.DAT",
     .read = ReadUserinfoWithDoorSys,
     .write = WriteUserinfo,
     .lines_read = 19,
     .lines_written = UserinfoLines,
     .open_location = kLocOpenUserinfo,
     .read_location = kLocReadUserinfo},
    {.kind = kGtuserBbs,
     .name = "GTUSER.BBS",
     .read = ReadGtuser,
     .write = nullptr,
     .lines_read = 1,
     .open_location = kLocOpenGtuser,
     .read_location = kLocReadGtuser},
    {.kind = kTribbsSys,
     .name = "TRIBBS.SYS",
     .read = ReadTribbs,
     .write = WriteTribbs,
     .lines_read = 18,
     .trimmed = false,
     .lines_written = TribbsLines,
     .open_location = kLocOpenTribbs,
     .read_location = kLocReadTribbs},
    {.kind = kDoor32Sys,
     .name = "DOOR32.SYS",
     .read = ReadDoor32Sys,
     .write = nullptr,
     .lines_read = 11,
     .open_location = kLocOpenDoor32,
     .read_location = kLocReadDoor32,
     .other_format = NotADoor32Sys},
};

}  // namespace

const DropFormat* DropFormatOf(int kind) {
  for (const DropFormat& format : kFormats)
    if (format.kind == kind) return &format;
  return nullptr;
}

const DropFormat* DropFormatNamed(const std::string& upper_path) {
  // The comparisons below are case-sensitive and the table's names are upper case, so raising the
  // path here lets a lower-case one match too.
  const std::string path = Upper(upper_path);
  for (const DropFormat& format : kFormats) {
    // DORINFO1.DEF is exactly 12 characters, so the window covers the whole file name whatever
    // single character stands before the dot. DORINFO12.DEF has 13: its window is ORINFO12.DEF,
    // which does not match.
    const bool named = format.kind == kDorinfoDef
                           ? Right(path, 12).find(format.name) != std::string::npos
                           : EndsWith(path, format.name);
    if (named) return &format;
  }
  return nullptr;
}

bool WritesNothingBack(int kind) {
  const DropFormat* format = DropFormatOf(kind);
  // A kind without a row gives false, so an unknown kind is not mistaken for a format that has no
  // writer.
  return format != nullptr && format->write == nullptr;
}

std::vector<std::string> DropLinesFor(int kind, const SessionRecord& s) {
  const DropFormat* format = DropFormatOf(kind);
  // PCBOARD.SYS and USERS.SYS have a writer but no line function, so they too give an empty list.
  if (format == nullptr || format->lines_written == nullptr) return {};
  return format->lines_written(s);
}

}  // namespace gabline
