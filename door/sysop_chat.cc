#include "door/sysop_chat.h"

#include <cstdio>
#include <string>

#include "display/clear_screen.h"
#include "display/display.h"
#include "display/status_line.h"
#include "door/line_edit.h"
#include "door/terminal_io.h"
#include "session/sysop_log.h"

namespace gabline {
namespace {

constexpr int kMinutesPerDay = 1440;

std::string HourMinute(const LocalTime& t) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour % 100, t.minute % 100);
  return text;
}

// What an interrupted LineEdit needs back: the screen, the cursor and the
// line typed so far.
struct Interrupted {
  ScreenBuffer screen{};
  int16_t row = 1;
  int16_t col = 1;
  std::string line;
};

Interrupted Remember(Door& door) {
  Interrupted saved;
  ScrSave(door, saved.screen, 0, 0);
  saved.row = door.screen.CursorRow;
  saved.col = door.screen.CursorCol;
  saved.line = door.input.KeyString;
  return saved;
}

void GiveBack(Door& door, const Interrupted& saved) {
  PressEnter(door);
  ScreenReplay(door, saved.screen);
  door.screen.CursorRow = saved.row;
  door.screen.CursorCol = saved.col;
  MoveCursor(door, {.row = saved.row, .col = saved.col});
  door.input.KeyString = saved.line;
}

}  // namespace

void SysopChat(Door& door) {
  SessionRecord& s = door.session;
  InputState& in = door.input;
  // The chat is always shown locally.
  const int16_t screen_was = s.LocalScreenOn;
  s.LocalScreenOn = -1;
  const Interrupted saved = Remember(door);
  const NodeActivity doing = door.activity;
  door.activity = NodeActivity::kSysopChat;

  ClearScreen(door);
  const LocalTime begun = door.io.clock->Now();
  ColorPrint(door, "Sysop CHAT active at " + HourMinute(begun), {.newLine = 1});
  const int start_minute = begun.MinuteOfDay();
  in.ChatWithSysop = 1;
  door.screen.CursorRow = 3;
  door.screen.CursorCol = 1;
  in.KeyString.clear();

  // Both ends type into the same line; Enter from either starts a new one,
  // and only the sysop's ESC ends the chat.
  for (;;) {
    door.local.GotoXY(door.screen.CursorRow, door.screen.CursorCol);
    if (in.KeyString == "\x1b") break;
    LineEdit(door, {.echoFore = 10, .autoReturn = 1, .promptFore = 11, .echo = 1});
  }

  in.KeyString.clear();
  NewLines(door, 2);
  const LocalTime ended = door.io.clock->Now();
  ColorPrint(door, "Sysop CHAT ended at " + HourMinute(ended), {.newLine = 1});
  int minutes = ended.MinuteOfDay() - start_minute;
  if (minutes < 0) minutes += kMinutesPerDay;  // the chat crossed midnight
  // The chat's minutes are not charged to the caller.
  s.TimeAdjust = int16_t(s.TimeAdjust - minutes);
  StatusLine(door);
  in.ChatWithSysop = 0;

  // With the display off again the console stops showing the model; the
  // model itself keeps following the session.
  s.LocalScreenOn = screen_was;
  GiveBack(door, saved);
  door.activity = doing;
}

void SysopShell(Door& door) {
  const Interrupted saved = Remember(door);
  const NodeActivity doing = door.activity;
  door.activity = NodeActivity::kSysopShell;
  NewLines(door, 1);
  ColorPrint(door, "Sysop has exited to DOS ...", {.fore = 12, .newLine = 1});
  NewLines(door, 1);

  // The console hands its terminal (or the monitor's) to the shell and
  // takes it back afterwards; the model keeps the session's screen.
  door.io.console->Present(door.local, door.session.LocalScreenOn == -1);
  if (!door.io.console->RunShell()) SysopLog(door, "No terminal for the sysop's shell");

  // Time in the shell is no caller inactivity (it is charged, unlike the
  // chat).
  door.input.LastKeyTime = SecondsSinceMidnight(door);
  ClearScreen(door);
  NewLines(door, 2);
  ColorPrint(door, "I'm back. Thanks for waiting!", {.fore = 11, .newLine = 1, .center = 1});
  GiveBack(door, saved);
  door.activity = doing;
}

}  // namespace gabline
