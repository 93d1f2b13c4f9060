/*
 * Decodes PCBoard's fixed-layout records into the session and keeps the raw bytes beside the
 * decoded fields for the writers. ReadPcboardSys and ReadUsersSys share one order: PCBOARD.SYS
 * gives the user-file record number, PCBOARD.DAT gives the user file's path, and TakeUserRecord
 * needs both. A USERS.SYS call then adds the fields of its own record. KeepAsRead comes last so
 * that the snapshot holds everything read.
 */
#include "dropfiles/read_pcboard.h"

#include <cerrno>
#include <cstdlib>

#include "dropfiles/drop_locations.h"
#include "dropfiles/drop_reading.h"
#include "dropfiles/getsys.h"
#include "dropfiles/pcboard_records.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"

namespace gabline {

namespace {

// A limit of 1 MiB for files read whole through ReadRecordFile. The user file is not bound by it,
// since TakeUserRecord reads a single record by offset.
constexpr size_t kMaxRecordFile = 1 << 20;

int16_t MinusOneFlag(const std::string& rec, size_t offset) {
  // Just the exact text "-1" counts as set; " 0", blanks or "1 " give 0. PutFlag judges the field
  // the same way when writing.
  return GetRaw(rec, offset, 2) == "-1" ? -1 : 0;
}

// Reads a whole record file; a failure is reported at `location`.
std::string ReadRecordFile(Door& door, const std::string& path, int location,
                           const std::string& what) {
  std::string data;
  int err = door.io.fs->ReadFile(path, data, kMaxRecordFile);
  // Tested before the general case so that a file over the limit is reported as an overflow with
  // its own message, not as a plain read error.
  if (err == EFBIG)
    ReaderFailure(door, kErrOverflow, location, what + " " + path + " is too large");
  if (err != 0) {
    FileFailure(door, err, location, "read", path);
  }
  return data;
}

// "Error reading PCBOARD.SYS": a PCBOARD.SYS too short for its record.
[[noreturn]] void ShortPcboardSys(Door& door, const std::string& path) {
  SysopLog(door, "Error reading PCBOARD.SYS (" + path + " holds less than one record)");
  throw DropFileStop{DropFileStop::kShortPcboardSys};
}

// The PCBOARD.SYS record at `path` into the record; `own_call` for a
// PCBOARD.SYS call (the fields a USERS.SYS call takes from USERS.SYS).
void TakePcboardSys(Door& door, const std::string& path, bool own_call) {
  SessionRecord& s = door.session;
  std::string data = ReadRecordFile(door, path, kLocReadPcboardSys, "PCBOARD.SYS");
  if (data.size() < kPcboardSysSize) ShortPcboardSys(door, path);
  // A longer file is accepted: the first record is decoded, and what follows is kept as the tail
  // that UpdatedPcboardSys appends again.
  const std::string rec = data.substr(0, kPcboardSysSize);
  s.PcboardSysRecord = rec;
  s.PcboardSysTail = data.substr(kPcboardSysSize);
  s.PcboardSysFoundPath = path;
  s.PortSpeed = GetText(rec, 13, 5);
  s.ConnectSpeed = Upper(GetText(rec, 18, 5));
  if (s.ConnectSpeed.empty()) {
    SysopLog(door, "PCBOARD.SYS " + path + " names no connect speed: the door ends");
    throw DropFileStop{DropFileStop::kEndQuietly};
  }
  s.LocalScreenOn = MinusOneFlag(rec, 0);
  s.PrinterOn = MinusOneFlag(rec, 2);
  s.PageBellOn = MinusOneFlag(rec, 4);
  s.CallerAlarmOn = MinusOneFlag(rec, 6);
  s.SysopFlag = GetText(rec, 8, 1);
  s.ErrorCorrecting = GetRaw(rec, 9, 2) == "-1" ? 1 : 0;
  // Any byte but a capital Y, a lower-case y included, means no graphics.
  const bool graphics = GetRaw(rec, 11, 1) == "Y";
  s.GraphicsText = graphics ? "Y" : "N";
  s.ColorOn = graphics ? -1 : 0;
  s.NodeChatStatus = GetRaw(rec, 12, 1);
  s.UserRecord = GetInt16(rec, 23);
  s.FirstName = GetText(rec, 25, 15);
  // In a USERS.SYS call the password and name are left alone here, because ReadUsersSys takes them
  // from USERS.SYS.
  if (own_call) s.UserPassword = GetText(rec, 40, 12);
  s.LogonMinute = GetInt16(rec, 52);
  s.LogonTime = GetRaw(rec, 56, 5);
  s.TimeAllowed = GetInt16(rec, 61);
  // Kilobytes become bytes, widened to 32 bits first: 640 gives 655360, which an int16_t could not
  // hold.
  s.DownloadBytesLimit = int32_t(GetInt16(rec, 63)) * 1024;
  s.Conference = GetRaw(rec, 65, 1);
  if (own_call) {
    s.SpareText7 = GetRaw(rec, 80, 4);
    s.UserName = GetText(rec, 84, 25);
  }
  s.TimeLeft = GetInt16(rec, 109);
  s.NodeNumber = GetByte(rec, 111);
  const char port = char(GetByte(rec, 125));
  // The port is stored as a digit character, so '2' gives 2; any other byte gives 0.
  s.ComPort = port >= '0' && port <= '9' ? port - '0' : 0;
}

// The PCBoard user file named by PCBOARD.DAT. A DOS path (C:\PCB\USERS)
// that names nothing here is looked for by its last part beside the drop
// file.
std::string FindUserFile(Door& door, const std::string& named) {
  FileSystem& fs = *door.io.fs;
  const std::string path = Trim(named);
  std::string found = ResolvePath(fs, path);
  FileInfo info;
  // The name as given wins when it exists; the search beside the drop file is the fallback.
  if (!path.empty() && fs.Stat(found, info) == 0 && info.exists) return found;
  // Cutting at a colon too makes "C:USERS" come out as "USERS", like "C:\PCB\USERS".
  size_t cut = path.find_last_of("\\/:");
  const std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
  // An empty name, or one ending in a separator, has no last part to look for, so the resolved
  // path is returned although nothing was found there.
  if (last.empty()) return found;
  return Beside(door, FoundDropPath(door), last);
}

// The caller's record of the user file; `own_call` takes every field, a
// USERS.SYS call only the three dates.
void TakeUserRecord(Door& door, bool own_call) {
  SessionRecord& s = door.session;
  const std::string path = FindUserFile(door, s.UsersFilePath);
  s.UsersFileFoundPath = path;
  // Read as unsigned so that numbers above 32767 work: a stored -5536 is record 60000. Zero is
  // refused below, as records count from 1 and record 3 starts two record lengths in.
  const int record = uint16_t(s.UserRecord);
  if (record < 1)
    ReaderFailure(door, kErrBadRecordNumber, kLocReadUserFile,
                  "PCBoard user file: record number " + std::to_string(record) + " is no record");
  std::string rec;
  int err =
      door.io.fs->ReadAt(path, int64_t(record - 1) * kPcbUserRecordSize, kPcbUserRecordSize, rec);
  if (err != 0) {
    FileFailure(door, err, kLocReadUserFile, "read", path);
  }
  // A short read without an error means the file ends before this record does.
  if (rec.size() < kPcbUserRecordSize)
    ReaderFailure(door, kErrBadRecordNumber, kLocReadUserFile,
                  "PCBoard user file " + path + " has no record " + std::to_string(record));
  // Kept for both kinds of call, because WriteUsersSys updates the user file too and
  // UpdatedUserRecord refuses to work without it.
  s.PcbUserRecord = rec;
  // In a USERS.SYS call these fields come from USERS.SYS, and UpdatedUserRecord later writes those
  // values into this record.
  if (own_call) {
    s.UserCity = GetText(rec, 25, 24);
    s.DataPhone = GetText(rec, 61, 13);
    s.HomePhone = GetText(rec, 74, 13);
    s.ExpertMode = GetRaw(rec, 98, 1);
    s.Protocol = GetRaw(rec, 99, 1);
    s.SecurityLevel = GetByte(rec, 107);
    s.TimesOn = GetInt16(rec, 108);
    s.PageLength = GetByte(rec, 110);
    s.Uploads = GetInt16(rec, 111);
    s.Downloads = GetInt16(rec, 113);
    s.UserComment = GetRaw(rec, 123, 30);
  }
  const std::string yymmdd = GetText(rec, 87, 6);
  // YYMMDD becomes MM-DD-YY: "970315" gives "03-15-97".
  s.LastCallDate = Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
  s.LastScanDate = GetRaw(rec, 101, 6);
  s.ExpirationDate = GetRaw(rec, 185, 6);
}

}  // namespace

void ReadPcboardDat(Door& door) {
  SessionRecord& s = door.session;
  const char* env = std::getenv("PCBDAT");
  // A PCBDAT that is set but empty counts as not set.
  const std::string path = env != nullptr && *env != '\0'
                               ? ResolvePath(*door.io.fs, env)
                               : Beside(door, FoundDropPath(door), "PCBOARD.DAT");
  std::string data = ReadRecordFile(door, path, kLocReadPcboardDat, "PCBOARD.DAT");
  TextLines text;
  int line = 0;
  if (SplitDropText(data, text, line) != TextProblem::kNone)
    ReaderFailure(
        door, kErrTypeMismatch, kLocReadPcboardDat,
        "PCBOARD.DAT " + path + " is not a text file (line " + std::to_string(line) + ")");
  if (text.lines.size() < 119)
    ReaderFailure(door, kErrInputPastEnd, kLocReadPcboardDat,
                  "PCBOARD.DAT " + path + " has fewer than 119 lines");
  s.UsersFilePath = text.lines[28];
  // A flag already taken from PCBOARD.SYS wins, so TakePcboardSys has to run before this.
  if (s.SysopFlag.empty() && NumberOf(text.lines[77], INT32_MIN, INT32_MAX) == -1)
    s.SysopFlag = "X";
}

void ReadPcboardSys(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kPcboardSys;
  const std::string path = FoundDropPath(door);
  OpenDropFile(door, path, kLocOpenPcboardSys);
  s.DropFileFoundPath = path;
  TakePcboardSys(door, path, true);
  ReadPcboardDat(door);
  TakeUserRecord(door, true);
  KeepAsRead(s);
}

void ReadUsersSys(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kUsersSys;
  const std::string path = FoundDropPath(door);
  s.DropFileFoundPath = path;
  const std::string pcboard = Beside(door, path, "PCBOARD.SYS");
  FileInfo info;
  // Checked ahead of the read so that a missing PCBOARD.SYS, or a directory of that name, ends in
  // the same stop as a short one and not in a file error.
  if (door.io.fs->Stat(pcboard, info) != 0 || !info.exists || info.IsDirectory())
    ShortPcboardSys(door, pcboard);
  TakePcboardSys(door, pcboard, false);
  ReadPcboardDat(door);
  TakeUserRecord(door, false);

  std::string data = ReadRecordFile(door, path, kLocReadUsersSys, "USERS.SYS");
  if (data.size() < kUsersSysShort)
    ReaderFailure(door, kErrInputPastEnd, kLocReadUsersSys,
                  "USERS.SYS " + path + " is shorter than its record");
  s.UsersSysVersion = GetInt16(data, 0);
  // A version that asks for the long form of a file that holds only the
  // short one: the form that is there is read.
  const bool long_form = s.UsersSysVersion >= kUsersSysLongVersion && data.size() >= kUsersSysLong;
  const size_t size = long_form ? kUsersSysLong : kUsersSysShort;
  const std::string rec = data.substr(0, size);
  s.UsersSysRecord = rec;
  // Whatever follows the chosen form is kept for UpdatedUsersSys to append; for a long file read
  // in the short form that includes the long form's extra bytes.
  s.UsersSysTail = data.substr(size);
  s.UserName = GetText(rec, 40, 26);
  s.UserCity = GetText(rec, 66, 25);
  s.UserPassword = GetText(rec, 91, 13);
  s.DataPhone = GetText(rec, 104, 14);
  s.HomePhone = GetText(rec, 118, 14);
  // USERS.SYS holds a number where the user file holds a letter. Turning 1 into "Y" and the rest
  // into "N" lets UpdatedUserRecord write the letter.
  s.ExpertMode = GetByte(rec, 140) == 1 ? "Y" : "N";
  s.Protocol = GetRaw(rec, 141, 1);
  // This field is 16 bits wide but the user file has one byte, so a level of 300 reads here and is
  // refused by PutCheckedByte on write-back.
  s.SecurityLevel = GetInt16(rec, 145);
  s.TimesOn = GetInt16(rec, 147);
  s.PageLength = GetByte(rec, 149);
  s.Uploads = GetInt16(rec, 150);
  s.Downloads = GetInt16(rec, 152);
  s.DailyDownloadBytes = GetInt32(rec, 154);
  s.UserComment = GetText(rec, 158, 31);
  s.ElapsedToday = GetInt16(rec, 220);
  s.SpareNumber7 = GetInt16(rec, 226);
  s.SpareNumber11 = GetInt32(rec, 228);
  s.SpareNumber12 = GetInt32(rec, 232);
  s.SpareNumber1 = GetByte(rec, 236);
  s.SpareNumber8 = GetInt32(rec, 250);
  s.MessagesLeft = GetInt32(rec, 254);
  // The short form has no alias field, and "0" at offset 258 marks an absent alias; both give an
  // empty UserAlias.
  s.UserAlias = long_form && GetRaw(rec, 258, 1) != "0" ? GetText(rec, 259, 26) : "";
  KeepAsRead(s);
}

}  // namespace gabline
