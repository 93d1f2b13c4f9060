/*
 * Fills the session record from line-based drop files. Each reader sets DropFileType, loads the
 * file into a DropLineReader, takes over plain lines (mostly through a table given to Apply) and
 * then derives the values that need converting or a default. They all finish in KeepTextAsRead, so
 * the snapshot includes the derived values. DropFileText later compares against that snapshot, so
 * a session field altered after that step counts as a change made by the call.
 */
#include "dropfiles/read_text.h"

#include <algorithm>
#include <initializer_list>
#include <variant>

#include "dropfiles/drop_locations.h"
#include "dropfiles/drop_reading.h"
#include "dropfiles/getsys.h"
#include "sys/door_error.h"

namespace gabline {

namespace {

using TextMember = std::string SessionRecord::*;
using IntMember = int16_t SessionRecord::*;
using LongMember = int32_t SessionRecord::*;

// One line of a format's table: the line number and the field it fills
// (text as the trimming rule gives it, or the number rule into an int or a
// long).
struct LineRule {
  // Counted from 1, as the line numbers of the formats are.
  int line;
  std::variant<TextMember, IntMember, LongMember> field;
};

void Apply(DropLineReader& in, SessionRecord& s, std::initializer_list<LineRule> rules) {
  for (const LineRule& rule : rules) {
    // The variant holds exactly one alternative, so one of the three tests succeeds. The type of
    // the session field thereby picks the conversion, and changing a field's type changes how its
    // line is read.
    if (auto* text = std::get_if<TextMember>(&rule.field)) s.** text = in.Text(rule.line);
    if (auto* i = std::get_if<IntMember>(&rule.field)) s.** i = in.Int(rule.line);
    if (auto* l = std::get_if<LongMember>(&rule.field)) s.** l = in.Long(rule.line);
  }
}

// Flags in the session use -1 for true, the same value the PCBoard records spell as "-1".
int16_t YFlag(bool y) { return y ? -1 : 0; }

// The end of every text reader: the lines as read (for the writer), where the
// file was found (it goes back under that name) and the record as read.
void KeepTextAsRead(DropLineReader& in, SessionRecord& s, const std::string& path) {
  in.KeepIn(s);
  s.DropFileFoundPath = path;
  KeepAsRead(s);
}

// Shared by ReadDoorSys and ReadDoorSysBeside, which differ only in the path they pass.
void ReadDoorSysFrom(Door& door, const std::string& path) {
  SessionRecord& s = door.session;
  s.DropFileType = kDoorSys;
  DropLineReader in = LoadTextFormat(door, kDoorSys, path);
  using S = SessionRecord;
  s.ComPortText = in.Text(1);
  // Done before PortCheck, so that it sees a port name in place of the word.
  if (Upper(s.ComPortText) == "LOCAL") s.ComPortText = "COM0:";
  s.RawBaud = in.Text(2);
  s.ConnectSpeed = s.RawBaud;
  // After line 2, so that a local port overrides the speed.
  PortCheck(s);
  Apply(in, s, {{3, &S::DataBits},        {4, &S::NodeNumber},      {5, &S::PortSpeed},
                {10, &S::UserName},       {11, &S::UserCity},       {12, &S::HomePhone},
                {13, &S::DataPhone},      {14, &S::UserPassword},   {15, &S::SecurityLevel},
                {16, &S::TimesOn},        {18, &S::SecondsLeft},    {19, &S::TimeLeft},
                {21, &S::PageLength},     {22, &S::ExpertMode},     {23, &S::Conferences},
                {24, &S::Conference},     {25, &S::ExpirationDate}, {26, &S::UserRecord},
                {27, &S::Protocol},       {28, &S::Uploads},        {29, &S::Downloads},
                {30, &S::DownloadKToday}, {31, &S::DownloadKLimit}, {32, &S::BirthDate},
                {33, &S::MainDir},        {34, &S::GenDir},         {35, &S::DropSysopName},
                {36, &S::UserAlias},      {37, &S::EventTime},      {39, &S::SpareText19},
                {40, &S::RecordLocking},  {41, &S::DefaultColor},   {42, &S::TimeCredits},
                {43, &S::LastScanDate},   {44, &S::LogonTime},      {45, &S::LastCallTime},
                {46, &S::FilesLimit},     {47, &S::FilesToday},     {48, &S::UploadKTotal},
                {49, &S::DownloadKTotal}, {50, &S::UserComment},    {51, &S::DoorsOpened},
                {52, &S::MessagesLeft}});
  s.LocalScreenOn = YFlag(in.Y(6));
  s.PrinterOn = YFlag(in.Y(7));
  s.PageBellOn = YFlag(in.Y(8));
  s.CallerAlarmOn = YFlag(in.Y(9));
  // MM/DD/YY becomes MM-DD-YY.
  const std::string date = in.Text(17);
  // Taking the year from the right end lets a four-digit year work as well: "03/15/1997" gives
  // "03-15-97".
  s.LastCallDate = Mid(date, 1, 2) + "-" + Mid(date, 4, 2) + "-" + Right(date, 2);
  s.GraphicsText = Upper(in.Text(20));
  s.ColorOn = YFlag(s.GraphicsText == "GR" || s.GraphicsText == "RIP");
  s.ErrorCorrecting = in.Y(38) ? 1 : 0;
  s.LogonMinute = ClockMinutes(s.LogonTime);
  // A file without a logon time counts the call from now, and the minute must be worked out again
  // to match.
  if (s.LogonTime.empty()) {
    s.LogonTime = NowHhMm(door);
    s.LogonMinute = ClockMinutes(s.LogonTime);
  }
  KeepTextAsRead(in, s, path);
}

}  // namespace

void ReadDoorSys(Door& door) { ReadDoorSysFrom(door, FoundDropPath(door)); }

void ReadDoorSysBeside(Door& door) {
  // KeepTextAsRead records this path and the type is set to DOOR.SYS, so the write-back goes to
  // this file and not to the drop file that was named.
  ReadDoorSysFrom(door, Beside(door, FoundDropPath(door), "DOOR.SYS"));
}

void ReadUserinfo(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kUserinfoDat;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kUserinfoDat, path);
  using S = SessionRecord;
  Apply(in, s,
        {{1, &S::UserName},
         {2, &S::ConnectSpeed},
         {3, &S::SpareText1},
         {4, &S::SpareText19},
         {7, &S::SpareText5},
         {8, &S::TimeLeft},
         {9, &S::SpareText21},
         {10, &S::SpareNumber7},
         {11, &S::SpareNumber13},
         {12, &S::SpareText15},
         {13, &S::SpareNumber14},
         {14, &S::SpareText3},
         {15, &S::UserAlias},
         {16, &S::SpareText2},
         {17, &S::SpareNumber3},
         {18, &S::SpareNumber4},
         {19, &S::LastScanDate}});
  s.ErrorCorrecting = in.Y(5) ? 1 : 0;
  s.LogonStamp = in.Text(6);
  // The stamp starts with the time: "09:05 03-15-97" gives "09:05", and with a one-digit hour the
  // trim removes the blank that the five characters take in. LogonStamp itself stays whole.
  s.LogonTime = Trim(Mid(s.LogonStamp, 1, 5));
  s.LogonMinute = ClockMinutes(s.LogonTime);
  KeepTextAsRead(in, s, path);
}

void ReadDorinfo(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kDorinfoDef;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kDorinfoDef, path);
  using S = SessionRecord;
  Apply(in, s,
        {{1, &S::BbsName},
         {2, &S::DropSysopFirst},
         {3, &S::DropSysopLast},
         {4, &S::ComPortText},
         {5, &S::BaudLine},
         {6, &S::RecordLocking},
         {7, &S::FirstName},
         {8, &S::LastName},
         {9, &S::UserCity},
         {10, &S::GraphicsText},
         {11, &S::SecurityLevel},
         {12, &S::TimeLeft},
         {13, &S::SpareText4}});
  size_t blank = s.BaudLine.find(' ');
  // "38400 BAUD,N,8,1" gives "38400". A line without a blank leaves ConnectSpeed as it was.
  if (blank != std::string::npos) s.ConnectSpeed = s.BaudLine.substr(0, blank);
  // Comes after the speed is set, since PortCheck may override it for a local port.
  if (PortCheck(s)) s.LocalMode = 0;
  s.UserName = s.FirstName + " " + s.LastName;
  // Any value other than "0" turns colour on.
  s.ColorOn = s.GraphicsText == "0" ? 0 : -1;
  // The node: the x of DORINFOx.DEF. A digit is the node; a letter names
  // nodes from 10 (A 10, B 11, ...), as BBSes with more than nine nodes
  // write them; DORINFO.DEF (no x) is node 1.
  const std::string name = Right(Upper(s.DropFilePath), 12);
  const char x = name.size() == 12 ? name[7] : 'O';
  int node = 0;
  if (x >= '0' && x <= '9') node = x - '0';
  // The letter case checks the rest of the name because DORINFO.DEF behind a directory yields
  // "/DORINFO.DEF", whose index 7 is the O of DORINFO; unchecked, that would be node 24. A name
  // that fails the check leaves 0, which becomes node 1 below, as does the digit 0.
  if (x >= 'A' && x <= 'Z' && name.compare(0, 7, "DORINFO") == 0 && name.compare(8, 4, ".DEF") == 0)
    node = 10 + (x - 'A');
  s.NodeNumber = int16_t(node < 1 ? 1 : node);
  s.LocalScreenOn = -1;
  // Copied after PortCheck so that PortSpeed takes any override as well.
  s.PortSpeed = s.ConnectSpeed;
  s.LogonTime = NowHhMm(door);
  s.LogonMinute = ClockMinutes(s.LogonTime);
  // None of the lines read above gives a call count or a last call date, so fixed values stand in.
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
  KeepTextAsRead(in, s, path);
}

void ReadGtuser(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kGtuserBbs;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kGtuserBbs, path);
  const std::string line = in.Text(1);
  const unsigned char c = line.empty() ? ' ' : static_cast<unsigned char>(line[0]);
  // The three ranges form one falling scale: '0' to '9' give 62 down to 53, 'A' to 'Z' 52 down to
  // 27, and 'a' to 'z' 26 down to 1. Any other first character, or an empty line, gives 63.
  if (c >= '0' && c <= '9')
    s.SecurityLevel = 110 - c;
  else if (c >= 'A' && c <= 'Z')
    s.SecurityLevel = 117 - c;
  else if (c >= 'a' && c <= 'z')
    s.SecurityLevel = 123 - c;
  else
    s.SecurityLevel = 63;
  // Nine blank positions: p1 the first, p2..p6 each the next, p7 the first
  // at least two past p6, p8 and p9 each the next.
  size_t p[10] = {};
  for (int k = 1; k <= 9; ++k) {
    // Starting two past p6 lets the sixth word begin with a blank of its own, as a padded date
    // would. Elsewhere two blanks in a row make an empty word.
    size_t from = k == 1 ? 0 : k == 7 ? p[6] + 2 : p[k - 1] + 1;
    p[k] = from <= line.size() ? line.find(' ', from) : std::string::npos;
    if (p[k] == std::string::npos)
      ReaderFailure(door, kErrIllegalFunctionCall, kLocReadGtuser,
                    "GTUSER.BBS " + path + ": the line has too few words (" +
                        std::to_string(k - 1) + " of 9 blanks)");
  }
  // Word k lies between blanks k and k + 1, so k may run from 1 to 8; the ninth blank only closes
  // word 8.
  auto word = [&](int k) { return Trim(line.substr(p[k], p[k + 1] - p[k])); };
  s.FirstName = word(1);
  // A lone ";" stands for no last name and becomes a blank.
  s.LastName = word(2) == ";" ? " " : word(2);
  s.UserName = s.FirstName + " " + s.LastName;
  const std::string speed = word(4);
  size_t comma = speed.find(',');
  // "19200,2400" gives a port speed of 19200 and a connect speed of 2400; without a comma the
  // whole word is the connect speed.
  if (comma != std::string::npos) {
    std::string port = speed.substr(0, comma);
    // With nothing before the comma the search returns npos, which substr would reject with an
    // exception; min turns it into the length, and PortSpeed is empty.
    s.PortSpeed = port.substr(std::min(port.find_first_not_of(' '), port.size()));
    std::string connect = speed.substr(comma + 1);
    // For nothing after the comma npos + 1 wraps to 0, giving an empty speed.
    s.ConnectSpeed = connect.substr(0, connect.find_last_not_of(' ') + 1);
  } else {
    s.ConnectSpeed = speed;
  }
  // Tested after the split so that LOCAL anywhere in the word overrides whatever the comma rule
  // found.
  if (speed.find("LOCAL") != std::string::npos) {
    s.ConnectSpeed = "LOCAL";
    s.LocalMode = 1;
  }
  if (word(5) == "ANSI") s.ColorOn = -1;
  s.LastCallDate = word(6);
  const int64_t a = NumberOf(word(7), INT32_MIN, INT32_MAX);
  const int64_t b = NumberOf(word(8), INT32_MIN, INT32_MAX);
  s.LogonTime = Right(line, 5);
  s.LogonMinute = ClockMinutes(s.LogonTime);
  // The smaller of the two limits counts, less the time already used: 60 and 45 with 10 minutes
  // gone leave 35. The result can be negative.
  const int64_t left = std::min(a, b) - MinutesSinceLogon(s.LogonMinute, NowMinute(door));
  // Clamped because narrowing an out-of-range difference could turn a large value into an
  // unrelated one.
  s.TimeLeft = int16_t(std::clamp<int64_t>(left, INT16_MIN, INT16_MAX));
  s.LocalScreenOn = -1;
  KeepTextAsRead(in, s, path);
}

void ReadSfdoors(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kSfdoorsDat;
  s.LocalScreenOn = -1;
  s.LastCallDate = TodayMmDdYy(door);
  s.LogonTime = NowHhMm(door);
  s.LogonMinute = ClockMinutes(s.LogonTime);
  s.TimesOn = 1;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kSfdoorsDat, path);
  using S = SessionRecord;
  Apply(in, s, {{1, &S::UserRecord},      {2, &S::UserName},      {3, &S::UserPassword},
                {4, &S::FirstName},       {6, &S::ComPort},       {7, &S::TimeLeft},
                {8, &S::SpareNumber9},    {9, &S::SpareText20},   {10, &S::AnsiText},
                {11, &S::SecurityLevel},  {12, &S::Uploads},      {13, &S::Downloads},
                {14, &S::TimeAllowed},    {15, &S::LogonSeconds}, {17, &S::SpareText16},
                {18, &S::SpareText6},     {19, &S::SpareText13},  {20, &S::SpareText12},
                {22, &S::SpareText9},     {23, &S::SpareText8},   {24, &S::NodeNumber},
                {25, &S::SpareNumber2},   {26, &S::FilesToday},   {27, &S::DownloadKLimit},
                {28, &S::DownloadKToday}, {29, &S::UploadKTotal}, {30, &S::DownloadKTotal},
                {31, &S::HomePhone},      {32, &S::UserCity}});
  // A speed of zero marks a local call; any other text is kept as written.
  s.ConnectSpeed = NumberOf(in.Text(5), INT32_MIN, INT32_MAX) == 0 ? "LOCAL" : in.Text(5);
  if (Upper(s.AnsiText) == "TRUE") {
    s.AnsiOn = -1;
    s.ColorOn = -1;
  }
  // Seconds since midnight as hours and minutes, without leading zeros.
  s.LogonTime =
      std::to_string(s.LogonSeconds / 3600) + ":" + std::to_string((s.LogonSeconds % 3600) / 60);
  s.SpareNumber6 = int32_t(in.Scaled(16, 60, INT32_MIN, INT32_MAX));
  if (Upper(in.Text(21)) == "TRUE") s.ErrorCorrecting = 1;
  if (!in.Text(33).empty()) s.SpareText4 = in.Text(33);
  KeepTextAsRead(in, s, path);
}

void ReadTribbs(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kTribbsSys;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kTribbsSys, path);
  using S = SessionRecord;
  Apply(in, s,
        {{1, &S::UserRecord},
         {2, &S::UserName},
         {3, &S::UserPassword},
         {4, &S::SecurityLevel},
         {7, &S::TimeLeft},
         {8, &S::HomePhone},
         {9, &S::UserCity},
         {10, &S::BirthDate},
         {11, &S::NodeNumber},
         {12, &S::ComPort},
         {15, &S::SpareText14},
         {17, &S::BbsName}});
  size_t blank = s.UserName.find(' ');
  // A one-word name has no blank and leaves FirstName as it was.
  if (blank != std::string::npos) s.FirstName = s.UserName.substr(0, blank);
  s.ExpertMode = Trim(in.Text(5));
  s.AnsiOn = YFlag(in.Y(6));
  s.ConnectSpeed = in.Text(13) == "0" ? "LOCAL" : in.Text(13);
  // Needs ConnectSpeed settled first, since a "0" here copies it, "LOCAL" included.
  s.PortSpeed = in.Text(14) == "0" ? s.ConnectSpeed : in.Text(14);
  // True is -1 here but 1 in ReadDoorSys, so code using ErrorCorrecting should test for nonzero.
  s.ErrorCorrecting = YFlag(in.Y(16));
  s.SysopName = Trim(in.Text(18));
  s.LocalScreenOn = -1;
  s.LogonTime = NowHhMm(door);
  s.LogonMinute = ClockMinutes(s.LogonTime);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
  KeepTextAsRead(in, s, path);
}

void ReadCallinfo(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kCallinfoBbs;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kCallinfoBbs, path);
  using S = SessionRecord;
  Apply(in, s, {{1, &S::UserName},       {3, &S::UserCity},        {4, &S::SecurityLevel},
                {5, &S::TimeLeft},       {6, &S::GraphicsText},    {7, &S::UserPassword},
                {8, &S::UserRecord},     {10, &S::SpareText5},     {12, &S::Conferences},
                {13, &S::FilesToday},    {14, &S::DownloadKLimit}, {15, &S::DownloadKToday},
                {16, &S::SpareNumber10}, {17, &S::HomePhone},      {19, &S::ExpertMode},
                {20, &S::Protocol},      {21, &S::LastScanDate},   {22, &S::TimesOn},
                {23, &S::PageLength},    {24, &S::SpareText10},    {25, &S::Uploads},
                {26, &S::Downloads},     {27, &S::SpareText1},     {28, &S::CallKindText},
                {29, &S::ComPortText},   {30, &S::BirthDate}});
  static const char* const kSpeedCodes[][2] = {{"0", "2400"}, {"1", "300"},   {"2", "1200"},
                                               {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"}};
  // A speed that matches none of the codes stays as written.
  s.ConnectSpeed = in.Text(2);
  for (const auto& row : kSpeedCodes)
    if (in.Text(2) == row[0]) s.ConnectSpeed = row[1];
  if (s.ConnectSpeed == "LOCAL") s.LocalMode = 1;
  s.ColorOn = YFlag(s.GraphicsText == "COLOR");
  s.LogonStamp = in.Text(11);
  s.LogonTime = Trim(Mid(s.LogonStamp, 1, 5));
  s.LogonMinute = ClockMinutes(s.LogonTime);
  s.LastCallRaw = in.Text(18);
  s.LastCallDate = Mid(s.LastCallRaw, 1, 8);
  // "03/15/97" becomes "03-15-97", the form the other readers store.
  std::replace(s.LastCallDate.begin(), s.LastCallDate.end(), '/', '-');
  if (Upper(s.CallKindText) == "LOCAL") {
    s.ConnectSpeed = "LOCAL";
    s.LocalMode = 1;
  }
  PortCheck(s);
  s.NodeNumber = 1;
  if (!in.Text(31).empty()) s.PortSpeed = in.Text(31);
  if (!in.Text(32).empty()) s.SpareText18 = in.Text(32);
  if (!in.Text(33).empty()) {
    s.MnpText = in.Text(33);
    if (s.MnpText.find("MNP") != std::string::npos) s.ErrorCorrecting = -1;
  }
  if (!in.Text(34).empty()) s.SpareText17 = in.Text(34);
  if (!in.Text(35).empty()) {
    int16_t node = in.Int(35);
    // Zero or a negative number falls back to node 1.
    s.NodeNumber = node < 1 ? 1 : node;
  }
  if (!in.Text(36).empty()) s.SpareText3 = in.Text(36);
  s.LocalScreenOn = -1;
  KeepTextAsRead(in, s, path);
}

void ReadDoor32Sys(Door& door) {
  SessionRecord& s = door.session;
  s.DropFileType = kDoor32Sys;
  const std::string path = FoundDropPath(door);
  DropLineReader in = LoadTextFormat(door, kDoor32Sys, path);
  s.CommType = in.Int(1);
  s.CommHandle = in.Long(2);
  s.ConnectSpeed = in.Text(3);
  s.PortSpeed = s.ConnectSpeed;
  s.BbsId = in.Text(4);
  s.UserRecord = in.Int(5);
  s.UserName = in.Text(6);
  s.UserAlias = in.Text(7);
  s.SecurityLevel = in.Long(8);
  // One BBS writes seconds: no caller has more than a day of minutes.
  int64_t left = NumberOf(in.Text(9), INT32_MIN, INT32_MAX);
  // A larger value is taken as seconds: 3600 becomes 60 minutes, while 1440 itself stays as
  // minutes.
  if (left > 1440) left /= 60;
  s.TimeLeft = int16_t(std::clamp<int64_t>(left, INT16_MIN, INT16_MAX));
  const int64_t emulation = NumberOf(in.Text(10), 0, 100);
  s.ColorOn = YFlag(emulation >= 1);
  // Emulation 2 has colour without ANSI; 1 and anything from 3 up set both flags, and 0 sets
  // neither.
  s.AnsiOn = YFlag(emulation == 1 || emulation >= 3);
  s.GraphicsText = in.Text(10);
  int16_t node = in.Int(11);
  s.NodeNumber = node < 1 ? 1 : node;
  // The caller is on the BBS's channel: a port number that is not the
  // local one.
  s.ComPort = 1;
  s.LocalScreenOn = -1;
  s.TimesOn = 1;
  s.LogonTime = NowHhMm(door);
  s.LogonMinute = ClockMinutes(s.LogonTime);
  s.LastCallDate = TodayMmDdYy(door);
  // The shared ending is kept although the format table gives DOOR32.SYS no writer.
  KeepTextAsRead(in, s, path);
}

}  // namespace gabline
