// The one record of everything the door knows about the current call: the
// caller, the node, the line, the terminal and the time. Filled once at
// start-up by one drop-file reader (two for USERINFO.DAT), read everywhere,
// written back once at exit by the writer that DropFileType selects.
//
// Types follow the door's design: "int" fields are 16-bit signed, "long"
// fields 32-bit signed, text fields variable-length strings. Flags come in two
// kinds that are never mixed: -1/0 flags (AnsiOn, ColorOn, LocalScreenOn,
// PrinterOn, PageBellOn, CallerAlarmOn) and 1/0 flags (LocalMode).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gabline {

// The highest node number the chat's scans look at (they run from 1 up to
// it): a caller on a higher node can speak, but no node lists it or sends
// it public lines.
inline constexpr int kListedNodes = 100;

// DropFileType values; 5 is never used.
enum DropFileKind : int16_t {
  kNoDropFile = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  kDorinfoDef = 6,
  kSfdoorsDat = 7,
  kUserinfoDat = 8,
  kGtuserBbs = 9,
  kTribbsSys = 10,
  kDoor32Sys = 11,  // today's BBSes; writes nothing back
};

struct SessionRecord {
  // Drop file and connection.
  int16_t DropFileType = 0;
  std::string DropFilePath;      // upper case, as the door compares and stores it
  std::string DropFileOpenPath;  // the path as the sysop wrote it (tokens expanded)
  int16_t NodeNumber = 0;
  int16_t ComPort = 0;
  std::string ComPortText;
  std::string ConnectSpeed;
  std::string PortSpeed;
  int16_t LocalMode = 0;
  int16_t ErrorCorrecting = 0;
  std::string RawBaud;
  std::string BaudLine;
  int16_t DataBits = 0;
  std::string MnpText;
  std::string CallKindText;
  // DOOR32.SYS lines 1, 2 and 4: how the BBS connected the caller (0 local,
  // 1 serial, 2 telnet; -1 when no DOOR32.SYS was read), the descriptor it
  // passed, and the BBS software's name (decides the telnet default).
  int16_t CommType = -1;
  int32_t CommHandle = -1;
  std::string BbsId;

  // Caller.
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  std::string UserAlias;
  std::string UserCity;
  std::string UserPassword;  // carried for write-back only, never shown or logged
  std::string HomePhone;
  std::string DataPhone;
  std::string BirthDate;
  int32_t SecurityLevel = 0;
  int16_t UserRecord = 0;
  int16_t TimesOn = 0;
  std::string LastCallDate;
  std::string LastCallRaw;
  std::string LastCallTime;
  std::string ExpertMode;
  std::string Protocol;
  int16_t PageLength = 0;
  int16_t DefaultColor = 0;
  std::string Conferences;
  std::string Conference;
  std::string UserComment;
  std::string ExpirationDate;
  std::string LastScanDate;

  // Transfer counters.
  int32_t Uploads = 0;
  int32_t Downloads = 0;
  int32_t UploadKTotal = 0;
  int32_t DownloadKTotal = 0;
  int32_t DownloadKToday = 0;
  int32_t DownloadKLimit = 0;
  int32_t FilesToday = 0;
  int32_t FilesLimit = 0;
  int32_t DownloadBytesLimit = 0;
  int32_t DailyDownloadBytes = 0;
  int16_t DoorsOpened = 0;
  int32_t MessagesLeft = 0;
  int16_t TimeCredits = 0;

  // Graphics.
  std::string GraphicsText;
  int16_t ColorOn = 0;
  int16_t AnsiOn = 0;
  std::string AnsiText;

  // Time, in minutes unless stated.
  int16_t TimeLeft = 0;
  std::string LogonTime;
  int16_t LogonMinute = 0;
  std::string LogonStamp;
  int32_t LogonSeconds = 0;
  int16_t MinutesUsed = 0;
  int16_t TimeAllowed = 0;
  int16_t ElapsedToday = 0;
  std::string SecondsLeft;
  std::string EventTime;
  int16_t DoorStartMinute = 0;
  int16_t TimeAdjust = 0;
  int16_t MinutesInDoor = 0;
  int16_t TimeLeftNow = 0;

  // Sysop, BBS and PCBoard state.
  std::string SysopName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string DropSysopName;
  std::string DropSysopFirst;
  std::string DropSysopLast;
  std::string BbsName;
  std::string MainDir;
  std::string GenDir;
  int16_t LocalScreenOn = 0;
  int16_t PrinterOn = 0;
  int16_t PageBellOn = 0;
  int16_t CallerAlarmOn = 0;
  std::string SysopFlag;
  std::string NodeChatStatus;
  std::string UsersFilePath;
  std::string RecordLocking;
  std::string PcboardSysRecord;  // 128 bytes as read
  std::string PcbUserRecord;     // 400 bytes as read
  std::string UsersSysRecord;    // 258 or 285 bytes as read
  int16_t UsersSysVersion = 0;

  // Kept values: carried from a reader to the writer of the same format.
  std::string SpareText1, SpareText2, SpareText3, SpareText4, SpareText5, SpareText6, SpareText7,
      SpareText8, SpareText9, SpareText10, SpareText12, SpareText13, SpareText14, SpareText15,
      SpareText16, SpareText17, SpareText18, SpareText19, SpareText20, SpareText21;
  int16_t SpareNumber1 = 0;
  int32_t SpareNumber2 = 0;
  int32_t SpareNumber3 = 0;
  int32_t SpareNumber4 = 0;
  int32_t SpareNumber6 = 0;
  int16_t SpareNumber7 = 0;
  int32_t SpareNumber8 = 0;
  int32_t SpareNumber9 = 0;
  int32_t SpareNumber10 = 0;
  int32_t SpareNumber11 = 0;
  int32_t SpareNumber12 = 0;
  int16_t SpareNumber13 = 0;
  int16_t SpareNumber14 = 0;

  // What the write-back needs to give the BBS its files as they came.
  // The lines of the text drop file as read (without their ends), the end
  // each had ("\r\n", "\n", "\r", or "" for a last line without one), and
  // for each whether its number did not fit its field (the field then holds
  // the nearest value it can, and the line's text is written back as read
  // while the value is unchanged).
  std::vector<std::string> DropLines;
  std::vector<std::string> DropLineEnds;
  std::vector<uint8_t> DropLineClamped;
  // Where the files were found (the resolver's answer): written back under
  // these names.
  std::string DropFileFoundPath;
  std::string PcboardSysFoundPath;  // PCBOARD.SYS (beside USERS.SYS)
  std::string UsersFileFoundPath;   // the PCBoard user file
  // Bytes after the record of PCBOARD.SYS and USERS.SYS, put back as read.
  std::string PcboardSysTail;
  std::string UsersSysTail;
  // The record as the reader left it (with TimeLeftNow = TimeLeft): a field
  // or line the call did not change is written back exactly as it came.
  std::shared_ptr<const SessionRecord> AsRead;
};

// Toggles a -1/0 flag: -1 becomes 0, anything else -1.
inline int16_t ToggleFlag(int16_t flag) { return flag == -1 ? 0 : -1; }

}  // namespace gabline
