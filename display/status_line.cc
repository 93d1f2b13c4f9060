#include "display/status_line.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace gabline {
namespace {

constexpr uint8_t kBarAttr = 0x70;       // black on white
constexpr uint8_t kNodeAttr = 0x4E;      // yellow on red
constexpr uint8_t kBlinkBarAttr = 0xF0;  // blinking black on white
constexpr int kMinutesPerDay = 1440;

// The arrow glyphs of the key help (code page 437).
constexpr char kUp = 24, kDown = 25, kRight = 26, kLeft = 27;

// Writes into the two status rows cell by cell: every byte is a glyph (the
// arrows share their codes with control characters), nothing ever scrolls,
// and text past column 80 runs on into the next row (when `wrap`) or is cut.
class StatusPen {
 public:
  explicit StatusPen(LocalScreen& screen) : screen_(screen) {}
  void Move(int row, int col) {
    row_ = row;
    col_ = col;
  }
  void Color(uint8_t attr) { attr_ = attr; }
  void Wrap(bool wrap) { wrap_ = wrap; }
  int col() const { return col_; }
  int row() const { return row_; }
  void Write(std::string_view text) {
    for (char c : text) {
      if (col_ > kScreenCols) {
        if (!wrap_ || row_ >= kScreenRows) return;
        ++row_;
        col_ = 1;
      }
      screen_.Put(row_, col_++, uint8_t(c), attr_);
    }
  }

 private:
  LocalScreen& screen_;
  int row_ = 24;
  int col_ = 1;
  uint8_t attr_ = kBarAttr;
  bool wrap_ = false;
};

std::string Printf(const char* format, int value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// A minutes count right-aligned so that it ends in column 73: four digit
// places from column 70 above 999, three from column 71 otherwise.
void WriteMinutes(StatusPen& pen, int row, int minutes) {
  if (minutes > 999) {
    pen.Move(row, 70);
    pen.Write(Printf("%4d", minutes));
  } else {
    pen.Move(row, 71);
    pen.Write(Printf("%3d", minutes));
  }
}

// Times on with a thousands comma ("12,345", "1,234"), a bare number from 10
// up, and a single digit between two blanks.
std::string TimesOnText(int times) {
  if (times > 999) {
    std::string digits = std::to_string(times);
    return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
  }
  if (times > 9) return std::to_string(times);
  return (times < 0 ? "" : " ") + std::to_string(times) + " ";
}

// The node number in the status colours, with a blank after a one-digit one.
void WriteNode(Door& door, StatusPen& pen) {
  pen.Move(24, 1);
  pen.Color(kNodeAttr);
  std::string node = std::to_string(door.session.NodeNumber);
  if (door.session.NodeNumber < 10) node += ' ';
  pen.Write(node);
  pen.Color(kBarAttr);
}

// Opens the local window to the status rows and blanks them.
void BeginBar(Door& door) {
  door.local.SetWindow(1, 25);
  door.local.SetCursorVisible(false);
  for (int row = 24; row <= 25; ++row)
    for (int col = 1; col <= kScreenCols; ++col) door.local.Put(row, col, ' ', kBarAttr);
}

// Gives the session back its window, colour and cursor.
void EndBar(Door& door) {
  door.local.SetWindow(1, 23);
  door.local.SetColor(15, 0);
  door.local.GotoXY(door.screen.CursorRow, door.screen.CursorCol);
  door.local.SetCursorVisible(true);
}

bool PcboardDropFile(const Door& door) {
  return door.session.DropFileType == kPcboardSys || door.session.DropFileType == kUsersSys;
}

void DrawCallerStatus(Door& door) {
  const SessionRecord& s = door.session;
  BeginBar(door);
  door.screen.StatusMode = 0;
  StatusPen pen(door.local);

  WriteNode(door, pen);
  pen.Write("(" + s.ConnectSpeed);
  if (s.LocalMode == 0 && s.ErrorCorrecting != 0) pen.Write("E");
  pen.Write(") " + s.UserName);

  const std::string title = door.settings.ProgramName + door.settings.ProgramVersion;
  int title_col = std::max((79 - int(title.size())) / 2, 1);
  // A long name pushes the title behind it, two columns on.
  if (pen.col() > title_col) title_col = pen.col() + 2;
  pen.Move(24, title_col);
  pen.Write(title);

  WriteMinutes(pen, 24, s.MinutesUsed);
  if (PcboardDropFile(door)) {
    pen.Move(24, 74);
    pen.Color(kBlinkBarAttr);
    pen.Write(s.SysopFlag);
    pen.Color(kBarAttr);
  }
  pen.Move(24, 75);
  pen.Write(s.LogonTime);

  pen.Move(25, 1);
  pen.Write(s.AnsiOn == -1 ? "G" : "A");
  pen.Move(25, 3);
  pen.Write("(" + s.LastCallDate + ")  ");
  // The number inside "Sec(" has no source in the session: always 0.
  pen.Move(25, 15);
  pen.Write("Sec(0)=" + std::to_string(s.SecurityLevel));
  pen.Move(25, 27);
  pen.Write("Times On=" + TimesOnText(s.TimesOn));
  pen.Write("  Up:Dn=" + std::to_string(s.Uploads) + ":" + std::to_string(s.Downloads));
  pen.Move(25, 60);
  pen.Write("HOME=Help");
  WriteMinutes(pen, 25, s.TimeLeftNow);
  const LocalTime now = door.io.clock->Now();
  char clock_text[8];
  std::snprintf(clock_text, sizeof clock_text, "%02d:%02d", now.hour % 100, now.minute % 100);
  pen.Move(25, 75);
  pen.Write(clock_text);

  EndBar(door);
}

void DrawKeyHelp(Door& door) {
  BeginBar(door);
  StatusPen pen(door.local);
  WriteNode(door, pen);
  pen.Wrap(true);
  if (PcboardDropFile(door)) {
    pen.Write(std::string("ALT-N = NEXT   ALT-X = DOS    ") + kUp + " = Time+   " + kDown +
              " = Time-   " + kRight + " = Level+   " + kLeft + " = Level-");
  } else {
    pen.Write(std::string(" ") + kUp + " = Add Time     " + kDown + " = Subtract Time     " +
              kRight + " = Add Level     " + kLeft + " = Subtract Level ");
  }
  // The key list is one piece that does not fit behind the arrows on row
  // 24, so it begins row 25.
  pen.Move(25, 1);
  pen.Write("  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  const struct {
    int col;
    int16_t flag;
  } boxes[] = {{12, door.session.PrinterOn},
               {24, door.session.PageBellOn},
               {47, door.session.CallerAlarmOn}};
  for (const auto& box : boxes) {
    pen.Move(25, box.col);
    pen.Write(box.flag == -1 ? "Y" : "N");
  }
  EndBar(door);
}

int16_t ToField(int value) { return int16_t(std::clamp(value, -32768, 32767)); }

}  // namespace

void UpdateTimeCounters(Door& door) {
  SessionRecord& s = door.session;
  int now_minute = door.io.clock->Now().MinuteOfDay();
  // Before the door's start minute means midnight has passed since.
  if (now_minute < s.DoorStartMinute) now_minute += kMinutesPerDay;
  s.MinutesInDoor = ToField(now_minute - s.DoorStartMinute);
  int used = now_minute - s.LogonMinute;
  if (used < 0) used += kMinutesPerDay;
  s.MinutesUsed = ToField(used);
  const int left = int(s.TimeLeft) - int(s.TimeAdjust) - int(s.MinutesInDoor);
  s.TimeLeftNow = ToField(left < 1 ? 0 : left);
}

// The status rows are drawn into the local model whether or not the sysop
// has the display on, so that turning it on shows them current.
void StatusLine(Door& door) {
  UpdateTimeCounters(door);
  DrawCallerStatus(door);
}

void SysopKeyLine(Door& door) {
  if (door.screen.StatusMode == 0) {
    door.screen.StatusMode = 1;
    DrawKeyHelp(door);
  } else {
    door.screen.StatusMode = 0;
    StatusLine(door);
  }
}

}  // namespace gabline
