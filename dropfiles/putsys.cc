/*
 * Turns the session record back into the files the call came from. WriteDropFile looks up the
 * format for DropFileType and calls its writer. Text writers regenerate their lines through
 * DropFileText, while the PCBoard writers patch copies of the raw records that the readers stored
 * in the session. Drop files then go out through ReplaceDropFile; the caller's user-file record
 * goes by offset through WriteUserRecord. The PCBoard writers therefore need an earlier read:
 * without a stored user record they throw before anything is written.
 */
#include "dropfiles/putsys.h"

#include <cstdio>

#include "dropfiles/drop_formats.h"
#include "dropfiles/drop_locations.h"
#include "dropfiles/drop_text.h"
#include "dropfiles/pcboard_records.h"
#include "dropfiles/writeback_recovery.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"

namespace gabline {

namespace {

// Where a file read as `found` is written back (the name it has).
std::string WritePath(Door& door, const std::string& found) {
  if (!found.empty()) return found;
  const SessionRecord& s = door.session;
  // With no found path the name is resolved afresh, from DropFileOpenPath when that is set and
  // from DropFilePath otherwise.
  return ResolvePath(*door.io.fs, s.DropFileOpenPath.empty() ? s.DropFilePath : s.DropFileOpenPath);
}

// Declared [[noreturn]], so FileFailure has to throw; coming back from it would be undefined
// behaviour.
[[noreturn]] void WriteFailure(Door& door, int err, int location, const std::string& path) {
  FileFailure(door, err, location, "write back", path);
}

// Replaces a per-call drop file complete, or rewrites it in place where a
// rename would not keep it as it was.
void ReplaceDropFile(Door& door, const std::string& path, const std::string& data, int location) {
  FileSystem& fs = *door.io.fs;
  FileInfo info;
  // The file holds the caller's password: a new one is for the BBS's user
  // only.
  FilePermissions mode = 0600;
  // An existing file keeps its own permissions; 0600 holds when Stat fails or finds nothing. The
  // mode matters for the replacing branch alone, since WriteInPlace is not given one.
  if (fs.Stat(path, info) == 0 && info.exists) mode = info.permissions;
  int err = fs.ReplaceKeepsFile(path)
                ? fs.WriteReplace(path, data, mode, WriteBackTempExt(door.session.NodeNumber))
                : fs.WriteInPlace(path, data);
  if (err != 0) WriteFailure(door, err, location, path);
}

void WriteTextDropFile(Door& door, int type) {
  SessionRecord& s = door.session;
  ReplaceDropFile(door, WritePath(door, s.DropFileFoundPath), DropFileText(s, type),
                  kLocWriteBase + type);
}

void PutFlag(std::string& rec, size_t offset, int16_t flag) {
  // The field counts as two-valued: "-1", or anything else as 0. It is rewritten when that meaning
  // changes, so "0 " with a flag of 0 keeps its bytes and does not become " 0".
  const int16_t now = GetRaw(rec, offset, 2) == "-1" ? -1 : 0;
  if (now != (flag == -1 ? -1 : 0)) rec.replace(offset, 2, flag == -1 ? "-1" : " 0");
}

void PutCheckedByte(Door& door, std::string& rec, size_t offset, int64_t value, int location,
                    const char* what) {
  // Without this check the cast below would wrap silently: a value of 256 would be stored as 0.
  if (value < 0 || value > 255) {
    SysopLog(door, std::string(what) + " " + std::to_string(value) +
                       " does not fit the PCBoard record; nothing was written back");
    throw DoorError(kErrOverflow, location, "value does not fit a byte");
  }
  PutByte(rec, offset, uint8_t(value));
}

// MM-DD-YY back to YYMMDD.
std::string Yymmdd(const std::string& mm_dd_yy) {
  // Mid counts from 1, so "03-15-97" gives "97" + "03" + "15", that is "970315". This undoes the
  // reordering in TakeUserRecord.
  return Mid(mm_dd_yy, 7, 2) + Mid(mm_dd_yy, 1, 2) + Mid(mm_dd_yy, 4, 2);
}

// The caller's user-file record with the fields of the call.
std::string UpdatedUserRecord(Door& door, int location) {
  const SessionRecord& s = door.session;
  if (s.PcbUserRecord.size() != kPcbUserRecordSize)
    throw DoorError(kErrInputPastEnd, location, "no user record was read");
  std::string rec = s.PcbUserRecord;
  // Offsets and lengths mirror TakeUserRecord and must change together with it. The fields passed
  // false are the ones it takes with GetRaw; the others it takes with GetText.
  PutText(rec, 25, 24, s.UserCity);
  PutText(rec, 61, 13, s.DataPhone);
  PutText(rec, 74, 13, s.HomePhone);
  PutText(rec, 87, 6, Yymmdd(s.LastCallDate));
  PutText(rec, 98, 1, s.ExpertMode, false);
  PutText(rec, 99, 1, s.Protocol, false);
  PutText(rec, 101, 6, s.LastScanDate, false);
  PutCheckedByte(door, rec, 107, s.SecurityLevel, location, "Security level");
  PutInt16(rec, 108, s.TimesOn);
  PutCheckedByte(door, rec, 110, s.PageLength, location, "Page length");
  PutInt16(rec, 111, s.Uploads);
  PutInt16(rec, 113, s.Downloads);
  PutText(rec, 123, 30, s.UserComment, false);
  PutText(rec, 185, 6, s.ExpirationDate, false);
  return rec;
}

// PCBOARD.SYS with the fields of the call; `own_call` adds the offset-80
// field of a PCBOARD.SYS call.
std::string UpdatedPcboardSys(Door& door, bool own_call) {
  SessionRecord& s = door.session;
  std::string rec = s.PcboardSysRecord;
  // The fixed offsets below need a full-length record, so a shorter one is padded with blanks
  // first.
  rec.resize(kPcboardSysSize, ' ');
  PutFlag(rec, 0, s.LocalScreenOn);
  PutFlag(rec, 2, s.PrinterOn);
  PutFlag(rec, 4, s.PageBellOn);
  PutFlag(rec, 6, s.CallerAlarmOn);
  PutText(rec, 8, 1, s.SysopFlag.empty() ? " " : s.SysopFlag);
  PutText(rec, 11, 1, s.GraphicsText, false);
  PutText(rec, 12, 1, s.NodeChatStatus, false);
  PutInt16(rec, 54, s.MinutesUsed);
  // The record holds the limit in bytes, the file in kilobytes.
  s.DownloadBytesLimit /= 1024;
  PutInt16(rec, 63, s.DownloadBytesLimit);
  // SpareText7 is filled from offset 80 in a PCBOARD.SYS call alone; in a USERS.SYS call the bytes
  // there must stay as read.
  if (own_call) PutText(rec, 80, 4, Trim(s.SpareText7));
  // Offset 109 was read into TimeLeft, but what goes back is TimeLeftNow.
  PutInt16(rec, 109, s.TimeLeftNow);
  return rec + s.PcboardSysTail;
}

std::string UpdatedUsersSys(Door& door, int location) {
  const SessionRecord& s = door.session;
  const size_t size = s.UsersSysRecord.size();
  // ReadUsersSys stores exactly one of these two lengths; any other size means the record did not
  // come from it.
  if (size != kUsersSysShort && size != kUsersSysLong)
    throw DoorError(kErrInputPastEnd, location, "no USERS.SYS record was read");
  std::string rec = s.UsersSysRecord;
  PutByte(rec, 39, 1);
  LocalTime now = door.io.clock->Now();
  char hhmm[8];
  // The text is six characters, such as "09:05 ", plus the terminator, and so fits hhmm. Replacing
  // six bytes by six keeps the later offsets in place.
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d ", now.hour % 100, now.minute % 100);
  rec.replace(134, 6, hhmm, 6);
  PutText(rec, 141, 1, s.Protocol, false);
  PutInt16(rec, 145, s.SecurityLevel);
  PutCheckedByte(door, rec, 149, s.PageLength, location, "Page length");
  PutInt16(rec, 150, s.Uploads);
  PutInt16(rec, 152, s.Downloads);
  PutInt32(rec, 154, s.DailyDownloadBytes);
  // ElapsedToday came from this same offset, and the adjustment is added on the way back: 45
  // elapsed with an adjustment of 30 writes 75.
  PutInt16(rec, 220, int32_t(s.TimeAdjust) + s.ElapsedToday);
  // ReadUsersSys does not read offset 222. The date is the one TakeUserRecord took from the user
  // file, turned into a day number here.
  PutInt16(rec, 222, DayNumber(s.ExpirationDate));
  PutInt16(rec, 226, s.SpareNumber7);
  PutInt32(rec, 228, s.SpareNumber11);
  PutInt32(rec, 232, s.SpareNumber12);
  PutByte(rec, 236, uint8_t(s.SpareNumber1));
  PutInt32(rec, 250, s.SpareNumber8);
  PutInt32(rec, 254, s.MessagesLeft);
  // An alias the record says is absent stays as the bytes were.
  const bool alias_absent = GetRaw(rec, 258, 1) == "0" && s.UserAlias.empty();
  // The short form ends before the alias field. An alias given during the call is written even
  // where offset 258 says "0", because UserAlias is then not empty.
  if (size == kUsersSysLong && !alias_absent) PutText(rec, 259, 26, s.UserAlias);
  return rec + s.UsersSysTail;
}

void WriteUserRecord(Door& door, const std::string& rec, int location) {
  const SessionRecord& s = door.session;
  const std::string path = s.UsersFileFoundPath;
  // Record numbers start at 1 and are unsigned, so a stored -1 means record 65535. This must match
  // the offset in TakeUserRecord, which turns away 0; here 0 would give a negative offset.
  const int64_t offset = int64_t(uint16_t(s.UserRecord) - 1) * int64_t(kPcbUserRecordSize);
  if (int err = door.io.fs->WriteAt(path, offset, rec); err != 0)
    WriteFailure(door, err, location, path);
}

}  // namespace

// Generates the lines twice, from the session now and from the AsRead snapshot. Where both agree
// the call changed nothing, and the original text may go back. Without a snapshot of the same type
// the generated lines stand.
std::string DropFileText(const SessionRecord& s, int type) {
  std::vector<std::string> lines = DropLinesFor(type, s);
  if (s.AsRead != nullptr && s.AsRead->DropFileType == type) {
    const std::vector<std::string> as_read = DropLinesFor(type, *s.AsRead);
    for (size_t i = 0; i < lines.size() && i < as_read.size() && i < s.DropLines.size(); ++i) {
      if (lines[i] != as_read[i]) continue;  // the call changed it
      const bool clamped = i < s.DropLineClamped.size() && s.DropLineClamped[i] != 0;
      // An original "  45" against a generated "45" goes back with its blanks, while "045" is not
      // equal after trimming and is written as "45". A clamped line goes back whatever its text,
      // so the number the BBS wrote is not lost.
      if (clamped || Trim(s.DropLines[i]) == lines[i]) lines[i] = s.DropLines[i];
    }
  }
  return JoinDropLines(lines, TextLines{s.DropLines, s.DropLineEnds});
}

bool WriteDropFile(Door& door) {
  const DropFormat* format = DropFormatOf(door.session.DropFileType);
  if (format == nullptr || format->write == nullptr) return false;
  // Failures leave the writer as exceptions, so true is returned only after it has finished.
  format->write(door);
  return true;
}

void WriteDoorSys(Door& door) { WriteTextDropFile(door, kDoorSys); }
void WriteCallinfo(Door& door) { WriteTextDropFile(door, kCallinfoBbs); }
void WriteDorinfo(Door& door) { WriteTextDropFile(door, kDorinfoDef); }
void WriteSfdoors(Door& door) { WriteTextDropFile(door, kSfdoorsDat); }
void WriteUserinfo(Door& door) { WriteTextDropFile(door, kUserinfoDat); }
void WriteTribbs(Door& door) { WriteTextDropFile(door, kTribbsSys); }

void WritePcboardSys(Door& door) {
  const int location = kLocWriteBase + kPcboardSys;
  const std::string user = UpdatedUserRecord(door, kLocWriteUserFile);
  const std::string pcboard = UpdatedPcboardSys(door, true);
  // If this write throws, PCBOARD.SYS still has its old contents.
  WriteUserRecord(door, user, kLocWriteUserFile);
  ReplaceDropFile(door, WritePath(door, door.session.DropFileFoundPath), pcboard, location);
}

void WriteUsersSys(Door& door) {
  const int location = kLocWriteBase + kUsersSys;
  const std::string user = UpdatedUserRecord(door, kLocWriteUserFile);
  const std::string users = UpdatedUsersSys(door, location);
  const std::string pcboard = UpdatedPcboardSys(door, false);
  // The three writes run in turn, and a throw in one leaves the later files untouched but the
  // earlier ones already updated.
  WriteUserRecord(door, user, kLocWriteUserFile);
  ReplaceDropFile(door, door.session.PcboardSysFoundPath, pcboard, kLocWritePcboardBeside);
  ReplaceDropFile(door, WritePath(door, door.session.DropFileFoundPath), users, location);
}

}  // namespace gabline
