#include "door/terminal_io.h"

#include <algorithm>

#include "display/clear_screen.h"
#include "display/display.h"
#include "door/door_exit.h"
#include "door/line_edit.h"
#include "door/wait.h"
#include "session/sysop_log.h"
#include "terminal/video.h"

namespace gabline {
namespace {

constexpr int kPromptRow = 23;

// The colour of one saved cell as the replay compares it.
struct CellColor {
  int16_t fore = 0;
  int16_t back = 0;
  int16_t blink = 0;
  bool operator==(const CellColor&) const = default;
};

CellColor ColorOfCell(uint16_t word, bool with_blink) {
  int fore = 0, back = 0;
  AttrToColor(word >> 8, fore, back);
  CellColor c{int16_t(fore), int16_t(back), 0};
  if (c.fore > 15) {
    c.fore = int16_t(c.fore - 16);
    if (with_blink) c.blink = 1;
  }
  return c;
}

void PrintRun(Door& door, const std::string& run, const CellColor& c, int16_t newLine) {
  ColorPrint(door, run, {.fore = c.fore, .back = c.back, .blink = c.blink, .newLine = newLine});
}

}  // namespace

void PollKeys(Door& door) {
  InputState& in = door.input;
  in.KeyString.clear();
  std::string key;
  if (door.session.LocalMode == 0) {
    if (CarrierGone(door)) CarrierLost(door);
    // On Linux "/FD" is the standard-I/O door nearly every caller uses, so a
    // "*" is an ordinary key there.
    const int c = ReadCallerKey(door);
    const std::string k(1, char(c));
    SetKeyCode(door, k);  // nothing waiting gives KeyCode 0
    if (c != 0) key = k;
  } else {
    if (CarrierGone(door)) CarrierLost(door);
    key = door.io.console->ReadKey();
  }
  // A key at the command prompt is activity too: the idle prompt's time
  // checks measure from it.
  if (!key.empty()) in.LastKeyTime = SecondsSinceMidnight(door);
  in.KeyString = key;
}

int ReadCallerKey(Door& door) {
  ControlSequenceFilter& keys = door.input.CallerSequences;
  CallerChannel& line = *door.io.channel;
  const int64_t now = door.io.clock->MonotonicMs();
  keys.Tick(now);
  // Only as much as one key needs: the rest waits in the channel.
  while (!keys.HasKey() && line.ComCharWaiting()) {
    const int c = line.ComReadChar();
    // A NUL is no key (nothing waiting reads as 0 too).
    if (c != 0) keys.Feed(char(c), now);
  }
  return keys.HasKey() ? static_cast<unsigned char>(keys.PopKey()) : 0;
}

bool CallerInputWaiting(Door& door) {
  ControlSequenceFilter& keys = door.input.CallerSequences;
  keys.Tick(door.io.clock->MonotonicMs());
  return keys.HasKey() || door.io.channel->ComCharWaiting() != 0;
}

int CallerKeyDeadlineMs(Door& door) {
  const int64_t due = door.input.CallerSequences.DeadlineMs();
  if (due < 0) return -1;
  return int(std::max<int64_t>(due - door.io.clock->MonotonicMs(), 0));
}

void SetKeyCode(Door& door, const std::string& key) {
  const std::string k = key + std::string(2, '\0');
  door.input.KeyCode = int16_t(uint8_t(k[0]) + 256 * uint8_t(k[1]));
}

void PurgeComm(Door& door, int16_t which) {
  if (which != 2) {
    door.io.channel->ComPurge();
    door.input.CallerSequences.Clear();
  }
  if (which != 1) FlushKeyboard(*door.io.console);
}

void CarrierLost(Door& door) {
  // The local screen model always follows the session, so the notice goes
  // into it whether the display is on or not; the caller gets nothing.
  ClearScreen(door);
  door.local.SetColor(12, 0);
  door.local.GotoXY(10, 20);
  door.local.Write("Carrier lost ...");
  door.local.SetColor(11, 0);
  door.local.Write(" Loading " + door.settings.ConfigBbsName + "\r\n");
  SysopLog(door, "Carrier lost ...");
  DoorExit(door, "N", SessionEnd::kCarrierLost);
}

bool CarrierGone(Door& door) {
  if (TakeHangupSignal(door)) return true;
  if (door.session.LocalMode == 0) return door.io.channel->ComCarrierLost() != 0;
  return door.io.console->InputEnded();
}

void PressEnter(Door& door) {
  ScreenState& screen = door.screen;
  if (screen.CursorRow == kPromptRow) NewLines(door, 1);
  const bool ansi = door.session.AnsiOn == -1;
  const int16_t row = screen.CursorRow, col = screen.CursorCol;
  if (ansi) {
    ClrEol(door, kPromptRow, 1, 0);
    ColorPrint(door, " Press (%}ENTER}) to Continue ",
               {.fore = 12, .row = kPromptRow, .col = 1, .center = 1, .markup = 1});
  } else {
    if (screen.CursorRow < kPromptRow) NewLines(door, 1);
    ColorPrint(door, std::string(27, ' ') + " Press (ENTER) to Continue ");
  }
  door.input.NoNewlineOnce = 1;
  LineEdit(door, {.maxLen = 80, .echoFore = 0, .promptFore = 11});
  if (ansi) {
    ClrEol(door, kPromptRow, 1, 0);
    screen.CursorRow = row;
    screen.CursorCol = col;
  }
}

void PressEnterOrExit(Door& door) {
  ScreenState& screen = door.screen;
  if (screen.CursorRow == kPromptRow) {
    NewLines(door, 1);
  } else {
    ClrEol(door, kPromptRow, 1, 0);
  }
  const bool ansi = door.session.AnsiOn == -1;
  const int16_t row = screen.CursorRow, col = screen.CursorCol;
  if (ansi) {
    ColorPrint(door, " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
               {.fore = 12, .row = kPromptRow, .col = 1, .center = 1, .markup = 1});
  } else {
    if (screen.CursorRow < kPromptRow) NewLines(door, 1);
    ColorPrint(door, std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
               {.newLine = 1});
  }
  door.input.NoNewlineOnce = 1;
  LineEdit(door, {.maxLen = 1, .echoFore = 10, .autoReturn = 1, .promptFore = 11});
  if (ansi) {
    ClrEol(door, kPromptRow, 1, 0);
    screen.CursorRow = row;
    screen.CursorCol = col;
  }
}

int32_t SecondsSinceMidnight(Door& door) { return door.io.clock->Now().SecondsSinceMidnight(); }

void ScreenReplay(Door& door, const ScreenBuffer& buffer) {
  ClearScreen(door);
  CellColor previous = ColorOfCell(buffer[0], false);
  std::string run;
  // A plain-text caller's lines never reach column 80: theirs is left out.
  const int last = LastColumn(door);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= last; ++col) {
      const uint16_t word = buffer[size_t((row - 1) * kScreenCols + (col - 1))];
      const std::string ch(1, char(word & 0xFF));
      const CellColor color = ColorOfCell(word, true);
      if (color == previous) {
        run += ch;
      } else {
        PrintRun(door, run, previous, 0);
        PrintRun(door, ch, color, 0);
        run.clear();
      }
      previous = color;
      if (col == last) {
        PrintRun(door, run, color, row <= 22 ? 1 : 0);
        run.clear();
      }
    }
  }
  // Give the sysop the saved rows exactly (a plain caller's replay leaves
  // column 80 out), keeping the status rows as they are now.
  ScreenBuffer now;
  door.local.CopyTo(now);
  std::copy(buffer.begin(), buffer.begin() + 23 * kScreenCols, now.begin());
  door.local.RestoreFrom(now);
  door.local.GotoXY(door.screen.CursorRow, door.screen.CursorCol);
}

}  // namespace gabline
