#include "door/door_exit.h"

#include "display/display.h"
#include "display/status_line.h"
#include "door/command_line.h"
#include "door/error_report.h"
#include "door/wait.h"
#include "dropfiles/drop_formats.h"
#include "dropfiles/putsys.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "terminal/video.h"

namespace gabline {

namespace {

// Thrown by a DoorExit that was entered again while the first still runs:
// the first one catches it and goes on with its own steps.
struct ExitAlreadyRunning {};

void Farewell(Door& door) {
  const bool ansi = door.session.AnsiOn == -1;
  const std::string name = door.settings.ProgramName;
  const std::string bbs = TrimBlanks(door.settings.ConfigBbsName);
  NewLines(door, 1);
  const std::string thanks = "Thank you for using ^" + name + "^";
  if (ansi) {
    ColorPrint(door, thanks, {.fore = 14, .newLine = 1, .center = 1, .markup = 1});
  } else {
    std::string pad(FarewellPad("Thank YOU FOR USING " + name), ' ');
    ColorPrint(door, pad + thanks, {.fore = 14, .newLine = 1, .markup = 1});
  }
  NewLines(door, 1);
  const std::string reload = "Please wait while |" + bbs + "| reloads.";
  if (ansi) {
    ColorPrint(door, reload, {.fore = 11, .center = 1, .markup = 1});
  } else {
    std::string pad(FarewellPad("PLEASE WAIT WHILE " + bbs + " RELOADS."), ' ');
    ColorPrint(door, pad + reload, {.fore = 11, .markup = 1});
  }
  ColorPrint(door, " ", {.newLine = 1});
}

void WriteBack(Door& door) {
  // The minutes written back are those of now, not of the last status line.
  UpdateTimeCounters(door);
  if (WritesNothingBack(door.session.DropFileType)) return;
  if (WriteDropFile(door)) return;
  door.local.Write("\a");
  door.local.ClearWindow();
  BigText(door.local, "ERROR!", "#", 8, 20, 207);
  door.local.GotoXY(20, 20);
  door.local.Write("Error writing System File!!");
  SysopLog(door, "Error writing System File!!");
  DelaySeconds(door, 4);
}

// The ends whose farewell the caller must be able to read before the BBS
// takes the screen back; the caller's own Q, and a lost line, need no wait,
// and the inactivity limit waited already with its notice.
bool HoldsFarewell(SessionEnd why) {
  return why == SessionEnd::kRefused || why == SessionEnd::kTimeLimit ||
         why == SessionEnd::kSysopKey;
}

}  // namespace

int FarewellPad(const std::string& text) {
  const int length = int(text.size() > 78 ? 78 : text.size());
  const int rest = 80 - length;  // 2 or more
  int pad = rest / 2;
  // Halves go to the even neighbour.
  if (rest % 2 != 0 && pad % 2 != 0) ++pad;
  return pad;
}

void DoorExit(Door& door, std::string mode, SessionEnd why) {
  if (door.ending) throw ExitAlreadyRunning{};
  door.ending = true;
  NoteSessionEnd(door, why);
  mode = Upper(mode);
  if (door.settings.LocalStart || IsLocalStart(door.settings.CommandWords)) {
    door.local.Write("\r\nReturning you to DOS");
    SysopLog(door, "Local session ended: Returning you to DOS");
  } else {
    if (mode == "Y") {
      try {
        Farewell(door);
        if (HoldsFarewell(why)) DelaySeconds(door, kFarewellHoldSeconds);
      } catch (const ExitAlreadyRunning&) {
        // The line went down during the farewell: go on with the write-back.
      }
    }
    try {
      WriteBack(door);
    } catch (const ExitAlreadyRunning&) {
    }
  }
  ReleaseEnds(door);
  throw DoorEnded{0};
}

void ReleaseEnds(Door& door) {
  if (door.ends_released) return;
  door.ends_released = true;
  LogSessionEnd(door);
  // Senders find no socket from now on, rather than one nobody reads: what
  // comes later goes by file, for the next session's cleanup.
  door.wake.reset();
  door.messages.reset();
  if (door.io.console != nullptr) {
    // The last picture (the farewell, "Returning you to DOS") is shown
    // before the console goes, so a terminal console can leave it readable.
    try {
      door.io.console->Present(door.local, true);
    } catch (...) {
    }
    door.io.console->Shutdown();
  }
  if (door.io.channel != nullptr && (door.channel_opened || door.session.LocalMode == 0)) {
    door.io.channel->ComClose();
  }
}

}  // namespace gabline
