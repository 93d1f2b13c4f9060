// The common part of the readers: OpenDropFile, the choice of the reader by
// the drop file's name, the dispatching reader with its error trap, and the
// helpers every reader shares.
#include "dropfiles/getsys.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "dropfiles/drop_formats.h"
#include "dropfiles/drop_reading.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"

namespace gabline {

// The system's reason why `path` cannot be opened for reading, after its
// Stat answered `stat_err` and `info`.
static int WhyNotOpenable(Door& door, const std::string& path, int stat_err, const FileInfo& info) {
  if (stat_err != 0) return stat_err;
  if (!info.exists) return ENOENT;
  if (info.IsDirectory()) return EISDIR;
  // Stat sees something other than a directory, so a read of 0 bytes is tried just to get the
  // system's own error; if even that succeeds, EACCES stands in as the reason.
  std::string none;
  int err = door.io.fs->ReadAt(path, 0, 0, none);
  return err != 0 ? err : EACCES;
}

void OpenDropFile(Door& door, const std::string& path, int location) {
  FileInfo info;
  const int stat_err = door.io.fs->Stat(path, info);
  // Nothing stays open here: the check goes by path, so a later read can still fail and must be
  // checked on its own.
  if (door.io.fs->CanRead(path) && stat_err == 0 && info.exists && !info.IsDirectory()) return;
  const Status reason =
      LogFileError(door, "open", path, WhyNotOpenable(door, path, stat_err, info));
  SysopLog(door, "Error reading System File!! (" + path + ")");
  throw DropFileStop{DropFileStop::kSystemFileUnreadable, kErrFileNotFound, location,
                     "drop file cannot be read: " + path, reason.text()};
}

DropFileKind DropFileKindFor(const std::string& upper_path) {
  const DropFormat* format = DropFormatNamed(upper_path);
  return format == nullptr ? kNoDropFile : format->kind;
}

void ReadDropFile(Door& door) {
  const DropFormat* format = DropFormatNamed(door.session.DropFilePath);
  // An unknown name leaves the record as it was, DropFileType included.
  if (format == nullptr) return;
  // The readers' error trap: whatever stops a reader is reported with its
  // error number, and the half-read record is never written back.
  try {
    format->read(door);
    return;
  } catch (const DoorError&) {
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw;
  } catch (const DropFileStop&) {
    // DropFileStop is not a std::exception, so without its own clause it would pass with both
    // fields still set.
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is a std::exception too, so its clause must come before the general one to
    // keep its own error number.
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw DoorError(kErrOutOfMemory, format->read_location, "out of memory reading the drop file");
  } catch (const std::exception& e) {
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw DoorError(kErrIllegalFunctionCall, format->read_location, e.what());
  }
}

std::string FoundDropPath(Door& door) {
  const SessionRecord& s = door.session;
  return ResolvePath(*door.io.fs, s.DropFileOpenPath.empty() ? s.DropFilePath : s.DropFileOpenPath);
}

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/door.sys" has its slash at 0; the cut would give an empty text, so the root is named
  // outright.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Beside(Door& door, const std::string& path, const std::string& name) {
  return FindInDir(*door.io.fs, DirectoryPart(path), name);
}

void ReaderFailure(Door& door, int code, int location, const std::string& message) {
  SysopLog(door, message);
  throw DoorError(code, location, message);
}

TextLines LoadTextDropFile(Door& door, const std::string& path, int open_location,
                           int read_location) {
  OpenDropFile(door, path, open_location);
  std::string data;
  int err = door.io.fs->ReadFile(path, data, kMaxDropFile);
  // EFBIG is the answer for a file over kMaxDropFile and gets its own message and error number;
  // other errors go through FileFailure.
  if (err == EFBIG)
    ReaderFailure(door, kErrOverflow, read_location,
                  "Drop file " + path + " is too large for a drop file");
  if (err != 0) {
    FileFailure(door, err, read_location, "read", path);
  }
  TextLines text;
  int line = 0;
  // ReaderFailure does not return, so no case falls through into the next.
  switch (SplitDropText(data, text, line)) {
    case TextProblem::kBinary:
      ReaderFailure(
          door, kErrTypeMismatch, read_location,
          "Drop file " + path + " is not a text file (line " + std::to_string(line) + ")");
    case TextProblem::kLineTooLong:
      ReaderFailure(door, kErrOverflow, read_location,
                    "Drop file " + path + ": line " + std::to_string(line) + " is longer than " +
                        std::to_string(kMaxDropLine) + " characters");
    case TextProblem::kNone:
      break;
  }
  return text;
}

DropLineReader LoadTextFormat(Door& door, DropFileKind kind, const std::string& path) {
  const DropFormat& format = *DropFormatOf(kind);
  const TextLines text = LoadTextDropFile(door, path, format.open_location, format.read_location);
  if (format.other_format != nullptr) {
    const std::string why = format.other_format(text);
    if (!why.empty()) {
      // Read as this format it would be garbage, and written back it would
      // replace the BBS's file with garbage: refused as unreadable.
      const std::string name = path.substr(path.rfind('/') + 1);
      // A file named like its format, in any letter case, needs no note; BBSDOOR.SYS read as
      // DOOR.SYS gets " (read as DOOR.SYS)".
      const std::string read_as =
          Upper(name) == format.name ? "" : " (read as " + std::string(format.name) + ")";
      const std::string message = name + " in " + DirectoryPart(path) + read_as + " " + why;
      SysopLog(door, message);
      throw DropFileStop{DropFileStop::kSystemFileUnreadable, kErrTypeMismatch,
                         format.read_location, message};
    }
  }
  return DropLineReader(text, size_t(format.lines_read), format.trimmed);
}

// `clamped_` gets one flag for each line kept, so the three lists have equal length after the cut
// below: 60 lines read with a count of 52 leave 52 of each.
DropLineReader::DropLineReader(const TextLines& text, size_t count, bool trim)
    : text_(text), trim_(trim), clamped_(std::min(count, text.lines.size()), 0) {
  // Lines past the format's count are not the format's: they are neither
  // read nor written back.
  if (text_.lines.size() > count) {
    text_.lines.resize(count);
    text_.ends.resize(count);
  }
}

std::string DropLineReader::Raw(int n) const {
  return n >= 1 && size_t(n) <= text_.lines.size() ? text_.lines[n - 1] : "";
}

std::string DropLineReader::Text(int n) const { return trim_ ? Trim(Raw(n)) : Raw(n); }

int16_t DropLineReader::Int(int n) { return int16_t(Scaled(n, 1, INT16_MIN, INT16_MAX)); }

int32_t DropLineReader::Long(int n) { return int32_t(Scaled(n, 1, INT32_MIN, INT32_MAX)); }

// The limits are divided by the factor first, so the product stays within lo..hi. With factor 60
// and -32768..32767 the number is held to -546..546: 600 becomes 546, the result is 32760 and the
// line is flagged. The factor must not be 0.
int64_t DropLineReader::Scaled(int n, int64_t factor, int64_t lo, int64_t hi) {
  bool clamped = false;
  int64_t value = NumberOf(Raw(n), lo / factor, hi / factor, &clamped) * factor;
  // The flag is only ever set: a second read of the same line that fits does not clear it.
  if (clamped && n >= 1 && size_t(n) <= clamped_.size()) clamped_[n - 1] = 1;
  return value;
}

// Trims even when the reader was made with `trim` false; a small "y" does not count.
bool DropLineReader::Y(int n) const { return Trim(Raw(n)) == "Y"; }

void DropLineReader::KeepIn(SessionRecord& s) const {
  s.DropLines = text_.lines;
  s.DropLineEnds = text_.ends;
  s.DropLineClamped = clamped_;
}

std::string NowHhMm(Door& door) {
  LocalTime now = door.io.clock->Now();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

int16_t NowMinute(Door& door) { return int16_t(door.io.clock->Now().MinuteOfDay()); }

std::string TodayMmDdYy(Door& door) {
  LocalTime now = door.io.clock->Now();
  char text[12];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.month % 100, now.day % 100,
                now.year % 100);
  return text;
}

bool PortCheck(SessionRecord& s) {
  // "COM4:" gives "4:", which the number rule reads as 4. "COM0:" gives 0, and "LOCAL" gives "AL",
  // no digits and so 0: both are local. The clamp to 1000 keeps a huge number above 15, so it is
  // local too.
  int64_t port = NumberOf(Mid(s.ComPortText, 4), -1, 1000);
  if (port < 1 || port > 15) {
    s.ComPort = 0;
    s.LocalMode = 1;
    s.ConnectSpeed = "LOCAL";
    return false;
  }
  s.ComPort = int16_t(port);
  return true;
}

void KeepAsRead(SessionRecord& s) {
  auto copy = std::make_shared<SessionRecord>(s);
  // The copy drops the record it took over in AsRead, or repeated calls would keep the earlier
  // copies alive in a chain.
  copy->AsRead.reset();
  // Only the copy is changed here; the live record keeps its own TimeLeftNow.
  copy->TimeLeftNow = copy->TimeLeft;
  s.AsRead = std::move(copy);
}

}  // namespace gabline
