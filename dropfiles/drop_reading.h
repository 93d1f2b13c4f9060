// What the drop-file readers share: where the drop file and the files
// beside it are found, the refusal of a file that is no drop file, the
// lines of a text drop file with the number rule, and the record kept as
// read for the write-back.
#pragma once

#include <string>
#include <vector>

#include "dropfiles/drop_text.h"
#include "session/door.h"

namespace gabline {

// The drop file as found: DropFileOpenPath (else DropFilePath) through the
// resolver.
std::string FoundDropPath(Door& door);
// The directory part of a path ("." for a bare name).
std::string DirectoryPart(const std::string& path);
// `name` in the directory of `path`, found without regard to case.
std::string Beside(Door& door, const std::string& path, const std::string& name);

// A reader's run-time failure: `message` goes to the sysop log (the clear
// report), then DoorError(code, location) to the error trap.
[[noreturn]] void ReaderFailure(Door& door, int code, int location, const std::string& message);

// Reads a whole drop file (OpenDropFile first, with `open_location`) and
// cuts it into lines; a file that is not text or has a line too long is a
// failure at `read_location`.
TextLines LoadTextDropFile(Door& door, const std::string& path, int open_location,
                           int read_location);

// The lines of a text drop file as a reader takes them: at most `count`,
// lines past the end empty, trimmed unless `trim` is false; each number
// read notes whether it did not fit its field.
class DropLineReader {
 public:
  DropLineReader(const TextLines& text, size_t count, bool trim);
  // Line `n` (1-based) by the trimming rule; "" past the end.
  std::string Text(int n) const;
  // Line `n` exactly as read.
  std::string Raw(int n) const;
  // The number rule into an int or a long field.
  int16_t Int(int n);
  int32_t Long(int n);
  // Any range: a field holding the number times `factor`.
  int64_t Scaled(int n, int64_t factor, int64_t lo, int64_t hi);
  // True when the line is exactly "Y" after trimming.
  bool Y(int n) const;
  // Keeps the lines read in the record for the write-back.
  void KeepIn(SessionRecord& s) const;

 private:
  TextLines text_;
  bool trim_;
  std::vector<uint8_t> clamped_;
};

// The text drop file at `path` read as format `kind`: LoadTextDropFile
// with the format's locations, then its lines as the format table says
// they are read. A file that carries another format's mark is refused
// (dropfiles/format_marks.h): a sysop-log line names the file, the format
// it was read as and what did not fit, and DropFileStop (the start-up's
// "Error reading System File!!", error 13) ends the start, so the file is
// never written back.
DropLineReader LoadTextFormat(Door& door, DropFileKind kind, const std::string& path);

// The current time as HH:MM, and its minutes of the day.
std::string NowHhMm(Door& door);
int16_t NowMinute(Door& door);
// Today as MM-DD-YY.
std::string TodayMmDdYy(Door& door);

// The port check on ComPortText: ComPort from the number after its first
// three characters; below 1 or above 15 the call is local (ComPort 0,
// LocalMode 1, ConnectSpeed "LOCAL"). True for a valid port.
bool PortCheck(SessionRecord& s);

// Keeps the record as the reader left it, for the write-back.
void KeepAsRead(SessionRecord& s);

}  // namespace gabline
