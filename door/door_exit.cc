#include "door/door_exit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/error_report.h"
#include "display/status_line.h"
#include "door/command_line.h"
#include "door/sysop_log_limit.h"
#include "door/wait.h"
#include "dropfiles/putsys.h"
#include "sys/door_error.h"
#include "sys/path_access.h"
#include "sys/video.h"

namespace gabline {

namespace {

// Thrown by a DoorExit that was entered again while the first still runs:
// the first one catches it and goes on with its own steps.
struct ExitAlreadyRunning {};

// A number as the error log writes it: the sign position (a blank or "-"),
// the digits and one blank.
std::string SignedField(int value) {
  std::string digits = std::to_string(std::abs(static_cast<long>(value)));
  return (value < 0 ? "-" : " ") + digits + " ";
}

// Types whose call is ended without a write-back and without a complaint:
// GTUSER.BBS and DOOR32.SYS have nothing to write, 5 is never used.
bool WritesNothingBack(int type) { return type == 5 || type == kGtuserBbs || type == kDoor32Sys; }

void Farewell(Door& door) {
  const bool ansi = door.session.AnsiOn == -1;
  const std::string name = door.settings.ProgramName;
  const std::string bbs = TrimBlanks(door.settings.ConfigBbsName);
  NewLines(door, 1);
  const std::string thanks = "Thank you for using ^" + name + "^";
  if (ansi) {
    ColorPrint(door, thanks, 14, 0, 0, 0, 0, 0, 1, 1, 0, 1);
  } else {
    std::string pad(FarewellPad("Thank YOU FOR USING " + name), ' ');
    ColorPrint(door, pad + thanks, 14, 0, 0, 0, 0, 0, 1, 0, 0, 1);
  }
  NewLines(door, 1);
  const std::string reload = "Please wait while |" + bbs + "| reloads.";
  if (ansi) {
    ColorPrint(door, reload, 11, 0, 0, 0, 0, 0, 0, 1, 0, 1);
  } else {
    std::string pad(FarewellPad("PLEASE WAIT WHILE " + bbs + " RELOADS."), ' ');
    ColorPrint(door, pad + reload, 11, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  ColorPrint(door, " ", 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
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

}  // namespace

int FarewellPad(const std::string& text) {
  const int length = int(text.size() > 78 ? 78 : text.size());
  const int rest = 80 - length;  // 2 or more
  int pad = rest / 2;
  // Halves go to the even neighbour.
  if (rest % 2 != 0 && pad % 2 != 0) ++pad;
  return pad;
}

void DoorExit(Door& door, std::string mode) {
  if (door.ending) throw ExitAlreadyRunning{};
  door.ending = true;
  mode = UpperAscii(mode);
  if (door.settings.LocalStart || IsLocalStart(door.settings.CommandWords)) {
    door.local.Write("\r\nReturning you to DOS");
    SysopLog(door, "Local session ended: Returning you to DOS");
  } else {
    if (mode == "Y") {
      try {
        Farewell(door);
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
  // Senders find no socket from now on, rather than one nobody reads.
  door.wake.reset();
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

std::string ErrorLogLine(int code, int line, const LocalTime& now) {
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", now.month, now.day, now.year);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return "Portico: ERROR # " + SignedField(code) + " in Line" + SignedField(line) + " ON " +
         date + " AT " + time + "\r\n";
}

void AppendErrorLog(Door& door, int code, int line) {
  const std::string path = door.door_dir + "/" + kErrorLogName;
  if (door.files.fs().Append(path, ErrorLogLine(code, line, door.io.clock->Now())) == ELOOP) {
    SysopLog(door, std::string(kErrorLogName) + " is a symbolic link: not written through");
  }
  // The report was shown on the local screen only: a headless node's sysop
  // reads it here.
  SysopLog(door, "ERROR # " + std::to_string(code) + " in Line " + std::to_string(line) + ": " +
                     (door.failure_reason.empty() ? ErrorMessage(code) : door.failure_reason));
}

void SysopLogFallback(Door& door, const std::string& log_path, int err, const std::string& line) {
  if (door.io.system_log == nullptr) return;
  door.io.system_log->Write(AbsolutePathOf(log_path) + " cannot be written (" +
                            std::strerror(err) + "): " + line);
}

void SysopLog(Door& door, const std::string& message) {
  const LocalTime now = door.io.clock->Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d Node %d: ", now.month,
                now.day, now.year, now.hour, now.minute, now.second,
                int(door.session.NodeNumber));
  std::string text = message;
  // Drop-file text can reach a message; it must not reach the sysop's
  // terminal as escape sequences when the log is read.
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  const std::string path = door.door_dir + "/" + kSysopLogName;
  if (int err = door.files.fs().Append(path, stamp + text + "\n"); err != 0) {
    SysopLogFallback(door, path, err, stamp + text);
    return;
  }
  KeepSysopLogBounded(door, path);
}

}  // namespace gabline
