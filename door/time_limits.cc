#include "door/time_limits.h"

#include <algorithm>
#include <array>

#include "display/clear_screen.h"
#include "display/display.h"
#include "display/status_line.h"
#include "door/caller_line.h"
#include "door/door_exit.h"
#include "door/line_edit.h"
#include "door/sysop_chat.h"
#include "door/terminal_io.h"
#include "door/wait.h"
#include "session/session_end.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "terminal/scan_codes.h"

namespace gabline {
namespace {

constexpr int32_t kSecondsPerDay = 24 * 3600;
// Location number of the port refresh for the error report.
constexpr int kLocPortRefresh = 160;

// The two idle windows in which a serial port is closed and opened again.
struct IdleWindow {
  int32_t from;
  int32_t to;
};
constexpr std::array<IdleWindow, 2> kRefreshWindows = {{{50, 55}, {110, 115}}};

// A number as the door's design prints it: a positive one with its leading
// blank.
std::string SignedText(int value) { return (value < 0 ? "" : " ") + std::to_string(value); }

std::string TimeoutText(int limit) {
  return "Keyboard timeout after" + SignedText(limit / 60) + "." +
         std::to_string((limit % 60) * 100 / 60) + " minutes . . .";
}

int16_t Toggled(int16_t flag) { return flag == -1 ? 0 : -1; }

bool InRefreshWindow(int32_t idle) {
  for (const IdleWindow& w : kRefreshWindows)
    if (idle >= w.from && idle <= w.to) return true;
  return false;
}

// Closes the caller's serial line and opens it again as the start-up did.
// Standard I/O and inherited sockets have nothing to reopen: the refresh
// leaves them alone and does not pause the door.
void RefreshPort(Door& door) {
  CallerChannel& channel = *door.io.channel;
  if (!channel.CanReopen()) return;
  channel.ComClose();
  DelaySeconds(door, 2);
  const int fossil = door.settings.UseFossil == 1 ? 1 : 0;
  int irq_or_status = fossil ? 0 : door.settings.ComIrq;
  const int err = channel.ComOpen(door.session.ComPort, irq_or_status, 0, 0, 0, 3, fossil);
  if (fossil) {
    door.settings.FossilStatus = irq_or_status;
    if (irq_or_status != kFossilReady) {
      ClearScreen(door);
      ColorPrint(door, "Fossil driver not initialized!",
                 {.fore = 12, .blink = 1, .row = 10, .col = 1, .newLine = 1, .center = 1});
      SysopLog(door, "Fossil driver not initialized!");
      DelaySeconds(door, 5);
      DoorExit(door, "Y", SessionEnd::kCarrierLost);
    }
  } else if (err != 0) {
    SysopLog(door, "The serial port COM" + std::to_string(door.session.ComPort) +
                       " could not be opened again");
    throw DoorError(err, kLocPortRefresh, "serial port");
  }
  if (channel.ComCarrierLost() != 0) CarrierLost(door);
  door.session.LocalMode = 0;
}

void TimeMore(Door& door) {
  door.session.TimeAdjust = int16_t(door.session.TimeAdjust - 5);
  StatusLine(door);
}
void TimeLess(Door& door) {
  door.session.TimeAdjust = int16_t(door.session.TimeAdjust + 5);
  StatusLine(door);
}
void LevelDown(Door& door) {
  --door.session.SecurityLevel;
  StatusLine(door);
}
void LevelUp(Door& door) {
  ++door.session.SecurityLevel;
  StatusLine(door);
}
// F3, F4, F7: the key help appears with the new setting.
void ShowToggle(Door& door, int16_t& flag) {
  flag = Toggled(flag);
  door.screen.StatusMode = 0;
  SysopKeyLine(door);
}
void TogglePrinter(Door& door) { ShowToggle(door, door.session.PrinterOn); }
void TogglePageBell(Door& door) { ShowToggle(door, door.session.PageBellOn); }
void ToggleCallerAlarm(Door& door) { ShowToggle(door, door.session.CallerAlarmOn); }
void SendBack(Door& door) { DoorExit(door, "Y", SessionEnd::kSysopKey); }
void StartChat(Door& door) {
  if (door.input.ChatWithSysop == 0) SysopChat(door);
}
// ALT-X and ALT-N set or clear the PCBoard sysop flag.
void ToggleSysopFlag(Door& door, const char* letter) {
  if (door.session.DropFileType != kPcboardSys && door.session.DropFileType != kUsersSys) return;
  std::string& flag = door.session.SysopFlag;
  flag = flag == letter ? " " : letter;
  // The status rows of the model are kept current whether shown or not.
  StatusLine(door);
}
void FlagX(Door& door) { ToggleSysopFlag(door, "X"); }
void FlagN(Door& door) { ToggleSysopFlag(door, "N"); }

// The banned caller sent back from the sysop's view: told why first.
void SendBackBanned(Door& door) {
  NewLines(door, 1);
  ColorPrint(door, kClosedToYou, {.fore = 12, .newLine = 1});
  SysopLog(door, "The sysop banned the caller from the sysop's view");
  NoteSessionEnd(door, SessionEnd::kRefused, "banned from the sysop's view");
  DoorExit(door, "Y", SessionEnd::kRefused);
}

// The sysop's keys, the one table the line editor and the command prompt
// both read. `takes_screen`: the key draws over the caller's screen, so a
// prompt is printed again afterwards.
struct SysopKey {
  int16_t code;
  void (*action)(Door&);
  bool takes_screen;
};

constexpr std::array<SysopKey, 15> kSysopKeys = {{
    {ExtendedKeyCode(kScanUp), TimeMore, false},
    {ExtendedKeyCode(kScanDown), TimeLess, false},
    {ExtendedKeyCode(kScanLeft), LevelDown, false},
    {ExtendedKeyCode(kScanRight), LevelUp, false},
    {ExtendedKeyCode(kScanHome), SysopKeyLine, false},
    {ExtendedKeyCode(FunctionKeyScan(3)), TogglePrinter, false},
    {ExtendedKeyCode(FunctionKeyScan(4)), TogglePageBell, false},
    {ExtendedKeyCode(FunctionKeyScan(5)), SysopShell, true},
    {ExtendedKeyCode(FunctionKeyScan(7)), ToggleCallerAlarm, false},
    {ExtendedKeyCode(FunctionKeyScan(8)), SendBack, true},
    {ExtendedKeyCode(FunctionKeyScan(9)), ToggleLocalDisplay, false},
    {ExtendedKeyCode(kScanF10), StartChat, true},
    {ExtendedKeyCode(kScanAltX), FlagX, false},
    {ExtendedKeyCode(kScanAltN), FlagN, false},
    {ExtendedKeyCode(kScanSysopBan), SendBackBanned, true},
}};

const SysopKey* FindSysopKey(int16_t code) {
  for (const SysopKey& key : kSysopKeys)
    if (key.code == code) return &key;
  return nullptr;
}

}  // namespace

void CheckTimeLimits(Door& door, int32_t& lastKeyTime) {
  const int32_t now = SecondsSinceMidnight(door);
  if (lastKeyTime < 1) lastKeyTime = now;
  int32_t idle = now - lastKeyTime;
  // An idle spell that spans midnight counts across it.
  if (idle < 0) idle += kSecondsPerDay;
  int16_t& limit = door.settings.InactivityLimit;
  if (limit < 60) limit = 300;

  if (idle > limit) {
    NewLines(door, 2);
    ColorPrint(door, TimeoutText(limit), {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
    DelaySeconds(door, 3);
    DoorExit(door, "Y", SessionEnd::kInactivity);
  }
  if (door.session.TimeLeftNow < 2) {
    NewLines(door, 1);
    ColorPrint(door, "Sorry, but your time has expired!",
               {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
    DoorExit(door, "Y", SessionEnd::kTimeLimit);
  }
  door.local.GotoXY(door.screen.CursorRow, door.screen.CursorCol);
  if (door.session.LocalMode == 0 && InRefreshWindow(idle)) RefreshPort(door);
}

bool HandleSysopKey(Door& door) {
  const SysopKey* key = FindSysopKey(door.input.KeyCode);
  if (key == nullptr) return false;
  key->action(door);
  return true;
}

bool SysopKeyTakesScreen(int16_t code) {
  const SysopKey* key = FindSysopKey(code);
  return key != nullptr && key->takes_screen;
}

void ToggleLocalDisplay(Door& door) {
  SessionRecord& s = door.session;
  if (s.LocalScreenOn == 0) {
    // The model went on following the session while the display was off,
    // so the console shows it as it is now, status rows included.
    s.LocalScreenOn = -1;
    StatusLine(door);
    door.local.GotoXY(door.screen.CursorRow, door.screen.CursorCol);
    door.local.SetCursorVisible(true);
  } else {
    // Blanking the sysop's view is the console's part (Present with show
    // false); the model itself must not lose the session.
    s.LocalScreenOn = 0;
  }
}

void IdleHeartbeat(Door& door) {
  UpdateTimeCounters(door);
  const int32_t slot = StatusSlotOf(SecondsSinceMidnight(door));
  if (slot != door.input.StatusSlot) {
    door.input.StatusSlot = slot;
    StatusLine(door);
  }
  CheckTimeLimits(door, door.input.LastKeyTime);
}

int32_t SecondsToNextIdleCheck(Door& door) {
  // The refresh windows are counted in idle seconds: look every second.
  if (door.session.LocalMode == 0 && door.io.channel->CanReopen()) return 1;
  const int32_t now = SecondsSinceMidnight(door);
  // The time left changes per minute and the status line per slot.
  int32_t next = 30 - now % 30;
  const int32_t last = door.input.LastKeyTime;
  if (last >= 1) {
    int32_t idle = now - last;
    if (idle < 0) idle += kSecondsPerDay;
    const int16_t limit = door.settings.InactivityLimit < 60 ? 300 : door.settings.InactivityLimit;
    // The time-out comes on the first second beyond the limit.
    next = std::min(next, std::max<int32_t>(limit + 1 - idle, 1));
  } else {
    next = 1;
  }
  return std::max<int32_t>(next, 1);
}

}  // namespace gabline
