// The drop-file formats the door reads, as one table: each format's name,
// its reader, its writer (none: the format writes nothing back), the lines
// of a text format (how many the reader takes, what the writer writes), the
// locations its failures are reported at, and the mark that tells a file
// of another format. A new format is one row here and its reader and
// writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/drop_text.h"
#include "session/door.h"

namespace gabline {

struct DropFormat {
  DropFileKind kind;
  // The name the configuration's path ends with (upper case); DORINFO is
  // matched anywhere in the last 12 characters (DORINFO1.DEF, DORINFOA.DEF).
  std::string_view name;
  void (*read)(Door& door);
  // nullptr: nothing is written back at the end of the call.
  void (*write)(Door& door);
  // Text formats: the lines the reader takes (more are neither read nor
  // written back) and whether they are trimmed; 0 for a fixed-layout record.
  int lines_read = 0;
  bool trimmed = true;
  // Text formats with a writer: the lines it writes of a record.
  std::vector<std::string> (*lines_written)(const SessionRecord& s) = nullptr;
  // Where the file that cannot be opened, and a reader's run-time failure,
  // are reported (dropfiles/drop_locations.h).
  int open_location = 0;
  int read_location = 0;
  // What in a text file read as this format plainly says it is another
  // (dropfiles/format_marks.h); nullptr: no such mark is known.
  std::string (*other_format)(const TextLines& text) = nullptr;
};

// The row of `kind`; nullptr for a kind that is no format (0, 5).
const DropFormat* DropFormatOf(int kind);

// The row whose name `upper_path` ends with, tried in the table's order;
// nullptr for a name that is none of them.
const DropFormat* DropFormatNamed(const std::string& upper_path);

// True for a format whose call ends without a write-back and without a
// complaint (GTUSER.BBS, DOOR32.SYS).
bool WritesNothingBack(int kind);

// The lines the writer of `kind` makes of `s`; empty for a kind that is not
// a text format with a writer.
std::vector<std::string> DropLinesFor(int kind, const SessionRecord& s);

}  // namespace gabline
