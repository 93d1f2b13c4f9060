// The common part of the readers: OpenDropFile, the choice of the reader by
// the drop file's name, the dispatching reader with its error trap, and the
// helpers every reader shares.
#include "dropfiles/getsys.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "dropfiles/drop_locations.h"
#include "dropfiles/drop_reading.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"

namespace gabline {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The choice table, tried in order on the end of the upper-cased path.
struct KindByName {
  const char* end;
  DropFileKind kind;
};
constexpr KindByName kKindsByName[] = {
    {"PCBOARD.SYS", kPcboardSys},   {"USERS.SYS", kUsersSys},   {"DOOR.SYS", kDoorSys},
    {"CALLINFO.BBS", kCallinfoBbs}, {nullptr, kDorinfoDef},     {"SFDOORS.DAT", kSfdoorsDat},
    {"USERINFO.DAT", kUserinfoDat}, {"GTUSER.BBS", kGtuserBbs}, {"TRIBBS.SYS", kTribbsSys},
    {"DOOR32.SYS", kDoor32Sys},
};

// The location of a reader's run-time failure, by kind.
int ReadLocationOf(int kind) {
  switch (kind) {
    case kPcboardSys:
      return kLocReadPcboardSys;
    case kUsersSys:
      return kLocReadUsersSys;
    case kDoorSys:
      return kLocReadDoorSys;
    case kCallinfoBbs:
      return kLocReadCallinfo;
    case kDorinfoDef:
      return kLocReadDorinfo;
    case kSfdoorsDat:
      return kLocReadSfdoors;
    case kUserinfoDat:
      return kLocReadUserinfo;
    case kGtuserBbs:
      return kLocReadGtuser;
    case kTribbsSys:
      return kLocReadTribbs;
    case kDoor32Sys:
      return kLocReadDoor32;
    default:
      return 0;
  }
}

void RunReader(Door& door, DropFileKind kind) {
  switch (kind) {
    case kPcboardSys:
      ReadPcboardSys(door);
      break;
    case kUsersSys:
      ReadUsersSys(door);
      break;
    case kDoorSys:
      ReadDoorSys(door);
      break;
    case kCallinfoBbs:
      ReadCallinfo(door);
      break;
    case kDorinfoDef:
      ReadDorinfo(door);
      break;
    case kSfdoorsDat:
      ReadSfdoors(door);
      break;
    case kUserinfoDat:
      ReadDoorSysBeside(door);
      ReadUserinfo(door);
      break;
    case kGtuserBbs:
      ReadGtuser(door);
      break;
    case kTribbsSys:
      ReadTribbs(door);
      break;
    case kDoor32Sys:
      ReadDoor32Sys(door);
      break;
    default:
      break;
  }
}

}  // namespace

// The system's reason why `path` cannot be opened for reading, after its
// Stat answered `stat_err` and `info`.
static int WhyNotOpenable(Door& door, const std::string& path, int stat_err, const FileInfo& info) {
  if (stat_err != 0) return stat_err;
  if (!info.exists) return ENOENT;
  if (info.IsDirectory()) return EISDIR;
  std::string none;
  int err = door.io.fs->ReadAt(path, 0, 0, none);
  return err != 0 ? err : EACCES;
}

void OpenDropFile(Door& door, const std::string& path, int location) {
  FileInfo info;
  const int stat_err = door.io.fs->Stat(path, info);
  if (door.io.fs->CanRead(path) && stat_err == 0 && info.exists && !info.IsDirectory()) return;
  const Status reason =
      LogFileError(door, "open", path, WhyNotOpenable(door, path, stat_err, info));
  SysopLog(door, "Error reading System File!! (" + path + ")");
  throw DropFileStop{DropFileStop::kSystemFileUnreadable, kErrFileNotFound, location,
                     "drop file cannot be read: " + path, reason.text()};
}

DropFileKind DropFileKindFor(const std::string& upper_path) {
  const std::string path = Upper(upper_path);
  for (const KindByName& row : kKindsByName) {
    if (row.end == nullptr) {
      if (Right(path, 12).find("DORINFO") != std::string::npos) return row.kind;
    } else if (EndsWith(path, row.end)) {
      return row.kind;
    }
  }
  return kNoDropFile;
}

void ReadDropFile(Door& door) {
  const DropFileKind kind = DropFileKindFor(door.session.DropFilePath);
  if (kind == kNoDropFile) return;
  // The readers' error trap: whatever stops a reader is reported with its
  // error number, and the half-read record is never written back.
  try {
    RunReader(door, kind);
    return;
  } catch (const DoorError&) {
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw;
  } catch (const DropFileStop&) {
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw;
  } catch (const std::bad_alloc&) {
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw DoorError(kErrOutOfMemory, ReadLocationOf(kind), "out of memory reading the drop file");
  } catch (const std::exception& e) {
    door.session.DropFileType = kNoDropFile;
    door.session.AsRead.reset();
    throw DoorError(kErrIllegalFunctionCall, ReadLocationOf(kind), e.what());
  }
}

std::string FoundDropPath(Door& door) {
  const SessionRecord& s = door.session;
  return ResolvePath(*door.io.fs, s.DropFileOpenPath.empty() ? s.DropFilePath : s.DropFileOpenPath);
}

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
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
  if (err == EFBIG)
    ReaderFailure(door, kErrOverflow, read_location,
                  "Drop file " + path + " is too large for a drop file");
  if (err != 0) {
    FileFailure(door, err, read_location, "read", path);
  }
  TextLines text;
  int line = 0;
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

int64_t DropLineReader::Scaled(int n, int64_t factor, int64_t lo, int64_t hi) {
  bool clamped = false;
  int64_t value = NumberOf(Raw(n), lo / factor, hi / factor, &clamped) * factor;
  if (clamped && n >= 1 && size_t(n) <= clamped_.size()) clamped_[n - 1] = 1;
  return value;
}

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
  copy->AsRead.reset();
  copy->TimeLeftNow = copy->TimeLeft;
  s.AsRead = std::move(copy);
}

}  // namespace gabline
