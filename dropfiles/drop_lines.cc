/*
 * Builds the lines of six text drop files from the session record, one string for each line and
 * without line ends. A value is identified by its position alone, so a field that is empty still
 * takes its line, and only lines at the end of a layout may be left out. Each layout must
 * therefore keep the order its reader expects, and its longest form has as many lines as the
 * format table lets the reader take. The functions only read the record and keep no state, so they
 * can be called in any order and any number of times.
 */
#include "dropfiles/drop_lines.h"

#include <algorithm>

#include "dropfiles/drop_text.h"

namespace gabline {

namespace {

// Takes the result of a comparison, not the field itself: the record holds these flags as numbers,
// and each layout names the value that counts as on. A screen flag of 1 therefore gives N in
// DOOR.SYS, where only -1 gives Y.
std::string YesNo(bool on) { return on ? "Y" : "N"; }
std::string N(int64_t value) { return NumberText(value); }

}  // namespace

// Gives 32, 33 or 52 lines, depending on which of the two directories the record holds. The first
// 32 are written in every case, empty fields included.
std::vector<std::string> DoorSysLines(const SessionRecord& s) {
  std::string conference = s.Conference;
  // Drops leading spaces from a copy, as the record is const: "  12" becomes "12", while trailing
  // spaces stay. For a text that is empty or all spaces the search returns npos, which min brings
  // down to the size, so the whole text is erased.
  conference.erase(0, std::min(conference.find_first_not_of(' '), conference.size()));
  std::vector<std::string> l = {s.ComPortText,
                                s.RawBaud,
                                N(s.DataBits),
                                N(s.NodeNumber),
                                s.PortSpeed,
                                YesNo(s.LocalScreenOn == -1),
                                YesNo(s.PrinterOn == -1),
                                YesNo(s.PageBellOn == -1),
                                YesNo(s.CallerAlarmOn == -1),
                                s.UserName,
                                s.UserCity,
                                s.HomePhone,
                                s.DataPhone,
                                s.UserPassword,
                                N(s.SecurityLevel),
                                N(s.TimesOn),
                                s.LastCallDate,
                                s.SecondsLeft,
                                N(s.TimeLeftNow),
                                Upper(s.GraphicsText),
                                N(s.PageLength),
                                s.ExpertMode,
                                s.Conferences,
                                conference,
                                s.ExpirationDate,
                                N(s.UserRecord),
                                s.Protocol,
                                N(s.Uploads),
                                N(s.Downloads),
                                N(s.DownloadKToday),
                                N(s.DownloadKLimit),
                                s.BirthDate};
  // The short forms: 32 lines without a main directory, 33 without a
  // general one.
  if (s.MainDir.empty()) return l;
  l.push_back(s.MainDir);
  if (s.GenDir.empty()) return l;
  std::vector<std::string> rest = {s.GenDir,
                                   s.DropSysopName,
                                   s.UserAlias,
                                   s.EventTime,
                                   YesNo(s.ErrorCorrecting == 1),
                                   s.SpareText19,
                                   s.RecordLocking,
                                   N(s.DefaultColor),
                                   N(s.TimeCredits),
                                   s.LastScanDate,
                                   s.LogonTime,
                                   s.LastCallTime,
                                   N(s.FilesLimit),
                                   N(s.FilesToday),
                                   N(s.UploadKTotal),
                                   N(s.DownloadKTotal),
                                   s.UserComment,
                                   N(s.DoorsOpened),
                                   N(s.MessagesLeft)};
  // 33 lines plus these 19 make 52, the number the DOOR.SYS row lets its reader take. A line added
  // here without raising that number would be written but not read again.
  l.insert(l.end(), rest.begin(), rest.end());
  return l;
}

// Always 19 lines, with no short form. The last scan date is trimmed here, whereas DOOR.SYS and
// CALLINFO.BBS get it as held.
std::vector<std::string> UserinfoLines(const SessionRecord& s) {
  return {s.UserName,
          s.ConnectSpeed,
          s.SpareText1,
          s.SpareText19,
          YesNo(s.ErrorCorrecting == 1),
          s.LogonStamp,
          s.SpareText5,
          N(s.TimeLeftNow),
          s.SpareText21,
          N(s.SpareNumber7),
          N(s.SpareNumber13),
          s.SpareText15,
          N(s.SpareNumber14),
          s.SpareText3,
          s.UserAlias,
          s.SpareText2,
          N(s.SpareNumber3),
          N(s.SpareNumber4),
          Trim(s.LastScanDate)};
}

// A local session is written as COM0 whatever port text the record holds. Security level and time
// left go through SignedNumberText here, unlike in the other layouts, so the two number helpers
// should not be swapped without checking the text they give.
std::vector<std::string> DorinfoLines(const SessionRecord& s) {
  std::vector<std::string> l = {Trim(s.BbsName),
                                s.DropSysopFirst,
                                s.DropSysopLast,
                                s.LocalMode == 1 ? "COM0" : s.ComPortText,
                                s.BaudLine,
                                s.RecordLocking,
                                s.FirstName,
                                s.LastName,
                                s.UserCity,
                                s.GraphicsText,
                                SignedNumberText(s.SecurityLevel),
                                SignedNumberText(s.TimeLeftNow)};
  // An optional 13th line: when the field is empty the file ends after 12 lines instead of gaining
  // a blank one. Being last, it can be missing without moving another line.
  if (!s.SpareText4.empty()) l.push_back(s.SpareText4);
  return l;
}

// Gives 32 lines, or 33 when the optional last text is held. The record's word LOCAL for the
// connect speed becomes 0 in the file, and any other speed goes out unchanged. In the divided
// line, a held 1800 is written as 30.
std::vector<std::string> SfdoorsLines(const SessionRecord& s) {
  // Line 16 goes back in the unit it was read in: the record holds it times
  // 60, so it is divided again.
  std::vector<std::string> l = {N(s.UserRecord),
                                s.UserName,
                                s.UserPassword,
                                s.FirstName,
                                s.ConnectSpeed == "LOCAL" ? "0" : s.ConnectSpeed,
                                N(s.ComPort),
                                N(s.TimeLeftNow),
                                N(s.SpareNumber9),
                                s.SpareText20,
                                s.AnsiText,
                                N(s.SecurityLevel),
                                N(s.Uploads),
                                N(s.Downloads),
                                N(s.TimeAllowed),
                                N(s.LogonSeconds),
                                N(s.SpareNumber6 / 60),
                                s.SpareText16,
                                s.SpareText6,
                                s.SpareText13,
                                s.SpareText12,
                                s.ErrorCorrecting == 1 ? "TRUE" : "FALSE",
                                s.SpareText9,
                                s.SpareText8,
                                N(s.NodeNumber),
                                N(s.SpareNumber2),
                                N(s.FilesToday),
                                N(s.DownloadKLimit),
                                N(s.DownloadKToday),
                                N(s.UploadKTotal),
                                N(s.DownloadKTotal),
                                s.HomePhone,
                                s.UserCity};
  if (!s.SpareText4.empty()) l.push_back(s.SpareText4);
  return l;
}

// Always 18 lines. LOCAL becomes 0 for the connect speed and the port speed separately, so one can
// be 0 while the other keeps its number. The board name is not trimmed as it is for DORINFO, which
// fits the table row that tells the reader to keep spaces.
std::vector<std::string> TribbsLines(const SessionRecord& s) {
  return {N(s.UserRecord),
          s.UserName,
          s.UserPassword,
          N(s.SecurityLevel),
          s.ExpertMode,
          YesNo(s.AnsiOn == -1),
          N(s.TimeLeftNow),
          s.HomePhone,
          s.UserCity,
          s.BirthDate,
          N(s.NodeNumber),
          N(s.ComPort),
          s.ConnectSpeed == "LOCAL" ? "0" : s.ConnectSpeed,
          s.PortSpeed == "LOCAL" ? "0" : s.PortSpeed,
          s.SpareText14,
          YesNo(s.ErrorCorrecting == -1),
          s.BbsName,
          s.SysopName};
}

// Always 36 lines, laid out two to a row: read across, then down, so the left column holds the odd
// lines and the right one the even lines. Inserting a single entry moves every later line by one.
std::vector<std::string> CallinfoLines(const SessionRecord& s) {
  return {s.UserName,          CallinfoSpeedCode(s.ConnectSpeed),
          s.UserCity,          N(s.SecurityLevel),
          N(s.TimeLeftNow),    s.GraphicsText,
          s.UserPassword,      N(s.UserRecord),
          N(s.MinutesUsed),    s.SpareText5,
          s.LogonStamp,        s.Conferences,
          N(s.FilesToday),     N(s.DownloadKLimit),
          N(s.DownloadKToday), N(s.SpareNumber10),
          s.HomePhone,         s.LastCallRaw,
          s.ExpertMode,        s.Protocol,
          s.LastScanDate,      N(s.TimesOn),
          N(s.PageLength),     s.SpareText10,
          N(s.Uploads),        N(s.Downloads),
          s.SpareText1,        s.CallKindText,
          s.ComPortText,       s.BirthDate,
          s.PortSpeed,         s.SpareText18,
          s.MnpText,           s.SpareText17,
          N(s.NodeNumber),     s.SpareText3};
}

std::string CallinfoSpeedCode(const std::string& connect_speed) {
  // The codes do not follow the order of the speeds, so they cannot be worked out from the number
  // and are looked up. The whole text must match: "2400" gives 0, but "2400 " with a space does
  // not.
  static const char* const kSpeeds[][2] = {{"2400", "0"}, {"300", "1"},   {"1200", "2"},
                                           {"9600", "3"}, {"19200", "4"}, {"LOCAL", "5"}};
  for (const auto& row : kSpeeds)
    if (connect_speed == row[0]) return row[1];
  // A speed of "14400" has no row and comes back as "14400"; an empty one comes back empty and
  // still fills its line.
  return connect_speed;
}

}  // namespace gabline
