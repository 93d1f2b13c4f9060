// The fixed-layout records of the PCBoard drop files (PCBOARD.SYS, the
// PCBoard user file, USERS.SYS): little-endian integers and blank-padded
// text at fixed offsets, read and written in place in a record kept whole,
// so that every byte no field names stays as read.
//
// PCBOARD.SYS, 128 bytes (offset, width):
//   0,2 4,2 6,2 display/printer/page bell/alarm "-1" or " 0"; 8,1 sysop flag;
//   9,2 error correcting "-1"; 11,1 graphics "Y"; 12,1 node chat status;
//   13,5 port speed; 18,5 connect speed; 23 int16 user record; 25,15 first
//   name; 40,12 password; 52 int16 logon minute; 54 int16 minutes used;
//   56,5 logon time; 61 int16 time allowed; 63 int16 kilobytes allowed;
//   65,1 conference; 80,4 kept text; 84,25 user name; 109 int16 minutes
//   left; 111 byte node; 125,1 port digit.
// User file, 400 bytes a record (record n at (n-1)*400):
//   25,24 city; 61,13 data phone; 74,13 home phone; 87,6 last call YYMMDD;
//   98,1 expert; 99,1 protocol; 101,6 last scan; 107 byte security;
//   108 int16 times on; 110 byte page length; 111,113 int16 up/downloads;
//   123,30 comment; 185,6 expiration YYMMDD.
// USERS.SYS, 258 bytes (285 from version 1500: alias flag at 258, alias
//   259,26): 0 int16 version; 39 byte; 40,26 name; 66,25 city; 91,13
//   password; 104,14 data phone; 118,14 home phone; 134,6 time; 140 byte
//   expert; 141,1 protocol; 145 int16 security; 147 int16 times on; 149
//   byte page length; 150,152 int16 up/downloads; 154 int32 daily bytes;
//   158,31 comment; 220 int16 elapsed; 222 int16 expiration day number;
//   226 int16; 228,232 int32; 236 byte; 250 int32; 254 int32 messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gabline {

inline constexpr size_t kPcboardSysSize = 128;
inline constexpr size_t kPcbUserRecordSize = 400;
inline constexpr size_t kUsersSysShort = 258;
inline constexpr size_t kUsersSysLong = 285;
inline constexpr int kUsersSysLongVersion = 1500;

// Readers of a field of `rec` (bytes past its end read as NUL).
int16_t GetInt16(std::string_view rec, size_t offset);
int32_t GetInt32(std::string_view rec, size_t offset);
uint8_t GetByte(std::string_view rec, size_t offset);
// The field's characters with every NUL turned into a blank.
std::string GetRaw(std::string_view rec, size_t offset, size_t width);
// GetRaw, then blanks trimmed at both ends.
std::string GetText(std::string_view rec, size_t offset, size_t width);

// Writers into `rec` (which is long enough).
void PutInt16(std::string& rec, size_t offset, int64_t value);  // the low 16 bits
void PutInt32(std::string& rec, size_t offset, int64_t value);
void PutByte(std::string& rec, size_t offset, uint8_t value);
// `text` cut to `width` and padded with blanks; a field whose bytes already
// read as `text` (NUL as a blank, trimmed when `trimmed`) is left as it is,
// so the padding the BBS used stays.
void PutText(std::string& rec, size_t offset, size_t width, const std::string& text,
             bool trimmed = true);

// The day number of a YYMMDD date: (Y - 1900) * 36525 / 100 in whole days,
// plus the day, plus the days before the month in a year without a leap
// day, Y being 1900 plus the first two digits.
int32_t DayNumber(std::string_view yymmdd);

}  // namespace gabline
