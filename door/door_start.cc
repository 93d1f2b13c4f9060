#include "door/door_start.h"

#include <cstdio>

#include "display/clear_screen.h"
#include "display/display.h"
#include "display/status_line.h"
#include "door/caller_line.h"
#include "door/caller_line_setup.h"
#include "door/caller_told.h"
#include "door/door_config.h"
#include "door/door_exit.h"
#include "door/drop_file_start.h"
#include "door/monitor_offer.h"
#include "door/node_lock.h"
#include "door/sysop_settings_load.h"
#include "door/terminal_io.h"
#include "door/wait.h"
#include "dropfiles/getsys.h"
#include "dropfiles/writeback_recovery.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "terminal/video.h"

namespace gabline {

namespace {

const char* const kConfigErrorLines[] = {
    "Configuration error!  You must specify the path to one of the following:",
    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
    "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS",
};

// Ends a start-up that cannot go on: the caller is told on the line the
// door knows, and after `seconds` for the sysop and the caller to read
// their messages the door ends; nothing is written back, exit code 0. The
// door is ending already, so a hang-up meanwhile only shortens the wait.
[[noreturn]] void EndStartup(Door& door, int16_t seconds, const std::string& why) {
  door.ending = true;
  NoteSessionEnd(door, SessionEnd::kRefused, why);
  TellCallerNotServed(door);
  DelaySeconds(door, seconds);
  ReleaseEnds(door);
  throw DoorEnded{0};
}

// The "ERROR!" banner in block letters with one message at row 20, column
// 20, on the local screen only; the message also goes to the sysop log.
void LocalBanner(Door& door, const std::string& message) {
  door.local.Write("\a");
  door.local.ClearWindow();
  BigText(door.local, "ERROR!", "#", 8, 20, 207);
  door.local.GotoXY(20, 20);
  door.local.Write(message);
  SysopLog(door, message);
}

// Lines on the local screen only (after a beep and an empty line), each
// also in the sysop log.
void LocalLines(Door& door, const std::vector<std::string>& lines) {
  door.local.Write("\a\r\n");
  for (const std::string& line : lines) {
    door.local.Write(line + "\r\n");
    SysopLog(door, line);
  }
}

void SetLocalModeValues(Door& door) {
  SessionRecord& s = door.session;
  const LocalTime now = door.io.clock->Now();
  char hhmm[8];
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", now.hour, now.minute);
  char mmddyy[8];
  std::snprintf(mmddyy, sizeof mmddyy, "%02d%02d%02d", now.month, now.day, now.year % 100);
  s.UserName = "SysOp";
  s.FirstName = "SysOp";
  s.TimeLeft = 999;
  s.TimesOn = 1;
  door.settings.ConfigBbsName = "Local";
  s.ComPort = 1;
  s.LocalMode = 1;
  s.NodeNumber = 1;
  s.LocalScreenOn = -1;
  s.LogonTime = hhmm;
  s.LogonMinute = int16_t(now.MinuteOfDay());
  s.LastCallDate = mmddyy;
  s.ConnectSpeed = "LOCAL";
  s.PortSpeed = "LOCAL";
  s.AnsiOn = -1;
  s.ColorOn = -1;
}

// GTUSER.BBS carries no port and node: configuration lines 5 and 6 give
// them, each only when the file has it; below 1 becomes 1.
void ApplyGtuserLines(Door& door, const std::vector<std::string>& lines) {
  SessionRecord& s = door.session;
  if (lines.size() >= 5) {
    s.ComPortText = TrimBlanks(lines[4]);
    s.ComPort = int16_t(LeadingNumber(s.ComPortText));
  }
  if (lines.size() >= 6) s.NodeNumber = int16_t(LeadingNumber(TrimBlanks(lines[5])));
  if (s.ComPort < 1) s.ComPort = 1;
  if (s.NodeNumber < 1) s.NodeNumber = 1;
}

void ReadConfigurationAndDropFile(Door& door, const CommandLine& line, const EnvLookup& env) {
  std::vector<std::string> lines;
  ReadDoorConfig(door, door.settings.ConfigPath, env, line.NodeSwitch, lines, kLocConfigFile);
  const DropFileKind kind = DropFileKindFor(door.session.DropFilePath);
  if (kind == kNoDropFile) {
    LocalLines(door, {kConfigErrorLines[0], kConfigErrorLines[1], kConfigErrorLines[2]});
    EndStartup(door, 3, "a drop file of no known kind");
  }
  if (kind == kGtuserBbs) ApplyGtuserLines(door, lines);
  RecoverHalfWrittenDropFile(door);
  ReadDropFileAtStart(door);
  door.drop_file_read = true;
}

// The node number the drop file gave. Below 1 there is no such node: the
// session is refused rather than served as another node's number. Above
// the 100 nodes every scan of the chat covers, the caller is served as the
// chat's rules have it (the caller can speak, but no other node lists it
// or sends it public lines), and the sysop log says so once.
void CheckNodeNumber(Door& door) {
  const int node = door.session.NodeNumber;
  const std::string from = "The drop file " + door.session.DropFileOpenPath;
  if (node < 1) {
    LocalLines(door, {from + " gives node number " + std::to_string(node) +
                      ": node numbers start at 1, so this session was refused"});
    EndStartup(door, 3, "node number " + std::to_string(node));
  }
  if (node > kListedNodes)
    SysopLog(door, from + " gives node number " + std::to_string(node) + ", above " +
                       std::to_string(kListedNodes) +
                       ": the caller can chat, but no other node lists this node or sends it "
                       "public lines (they look at nodes 1 to " +
                       std::to_string(kListedNodes) + ")");
}

// The start-up invariants of the record once the reader has returned.
void ApplyInvariants(Door& door) {
  SessionRecord& s = door.session;
  if (s.FirstName.empty()) {
    size_t blank = s.UserName.find(' ');
    if (blank != std::string::npos) s.FirstName = s.UserName.substr(0, blank);
  }
  s.LocalMode = s.ConnectSpeed == "LOCAL" ? 1 : 0;
}

// Settles the caller's line and what the record says about it. A drop
// file that calls the session local while the BBS gave the caller standard
// I/O or a socket is served as a remote call on that channel: the caller
// never gets the sysop's console. The record's own fields stay as read, so
// the write-back gives the BBS what it wrote.
CallerLineChoice SettleCallerLine(Door& door, int telnet_switch) {
  CallerLineChoice choice = ChooseCallerLine(door.settings, door.session, telnet_switch);
  switch (choice.kind) {
    case CallerLineKind::kLocalConsole:
      break;
    case CallerLineKind::kStdio:
    case CallerLineKind::kSocket:
    case CallerLineKind::kSerialFd:
      if (door.session.LocalMode == 1)
        SysopLog(door,
                 "The drop file calls this session local; the caller on the BBS's "
                 "channel is served as a remote caller");
      door.session.LocalMode = 0;
      door.settings.UseFossil = 1;
      break;
    case CallerLineKind::kSerialPort:
      break;
    case CallerLineKind::kNobody:
      LocalLines(door, {"The drop file calls this session local, but no caller channel was "
                        "given (/FD or DOOR32.SYS): nobody to talk to."});
      EndStartup(door, 3, "no caller line");
    case CallerLineKind::kBadHandle:
      LocalLines(door, {choice.problem + "."});
      EndStartup(door, 3, "a bad DOOR32.SYS handle");
  }
  door.settings.TelnetMode = choice.telnet;
  door.settings.Utf8Output = choice.utf8;
  return choice;
}

void OpenCallerLine(Door& door, const CallerLineChoice& choice) {
  if (door.session.LocalMode == 1) return;
  CallerChannel& channel = *door.io.channel;
  if (door.settings.UseFossil == 1) {
    int status = 0;
    channel.ComOpen(door.session.ComPort, status, 0, 0, 0, 3, 1);
    door.settings.FossilStatus = status;
    door.channel_opened = true;
    if (status != kFossilReady) {
      ClearScreen(door);
      ColorPrint(door, "Fossil driver not initialized!",
                 {.fore = 12, .blink = 1, .row = 10, .col = 1, .newLine = 1, .center = 1});
      SysopLog(door, "Fossil driver not initialized!");
      DelaySeconds(door, 5);
      NoteSessionEnd(door, SessionEnd::kRefused, "Fossil driver not initialized!");
      DoorExit(door, "Y", SessionEnd::kRefused);
    }
    return;
  }
  int irq = door.settings.ComIrq;
  int err = channel.ComOpen(door.session.ComPort, irq, 0, 0, 0, 3, 0);
  if (err != 0) {
    SysopLog(door,
             "The serial port COM" + std::to_string(door.session.ComPort) + " could not be opened");
    throw DoorError(err, kLocChannelOpen, "serial port");
  }
  door.channel_opened = true;
}

}  // namespace

void DoorStart(Door& door, const std::vector<std::string>& args) {
  DoorStartWithEnv(door, args, ProcessEnv);
}

void DoorStartWithEnv(Door& door, const std::vector<std::string>& args, const EnvLookup& env) {
  // A hang-up during the start-up already counts as a lost carrier.
  InstallHangupSignals(door);
  SessionRecord& s = door.session;
  s.TimeAdjust = 0;
  s.DoorStartMinute = int16_t(door.io.clock->Now().MinuteOfDay());
  door.input.LastKeyTime = SecondsSinceMidnight(door);
  door.screen.CursorRow = 1;
  door.screen.CursorCol = 1;

  const CommandLine line = ParseCommandLine(args, env);
  DoorSettings& settings = door.settings;
  settings.CommandWords = line.Words;
  settings.ConfigPath = line.ConfigPath;
  settings.LocalStart = line.LocalStart;
  settings.UseFossil = line.UseFossil ? 1 : 0;
  settings.ComIrq = line.ComIrq;
  settings.Utf8Output = line.Utf8Output;
  settings.TelnetSwitch = line.TelnetSwitch;

  if (line.LocalStart) {
    SetLocalModeValues(door);
  } else {
    if (TrimBlanks(settings.ConfigPath).empty()) {
      LocalBanner(door, "No Configuration file has been specified!");
      EndStartup(door, 3, "no configuration file");
    }
    ReadConfigurationAndDropFile(door, line, env);
    ApplyInvariants(door);
    CheckNodeNumber(door);
  }
  // Once the node is known, so that a complaint is logged under it.
  LoadSysopSettings(door);

  const CallerLineChoice choice = SettleCallerLine(door, line.TelnetSwitch);
  // One live session per node, before anything touches a node file.
  TakeNodeLock(door, kLocNodeLock);
  RemoveWriteBackLeftovers(door);
  InstallCallerLine(door, choice);
  // The sysop's view of the node, from any terminal: only now that the
  // node is ours may its socket be replaced.
  OfferMonitor(door);
  // Other nodes' senders wake this one at once through it, and other
  // copies of the door hand it their messages whole through the other.
  OfferWakeSocket(door);
  OfferMessageSocket(door);

  StatusLine(door);
  int row = door.local.row();
  door.screen.CursorRow = int16_t(row < 1 ? 1 : row > 23 ? 23 : row);
  door.screen.CursorCol = int16_t(door.local.col());
  OpenCallerLine(door, choice);
  door.start_complete = true;
}

void DetectGraphics(Door& door) {
  if (door.session.LocalMode == 1) {
    door.session.AnsiOn = -1;
    return;
  }
  CallerChannel& channel = *door.io.channel;
  Clock& clock = *door.io.clock;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Keys typed before (or half a key sequence) would end the wait for the
    // answer at once: the answer is read raw from the line.
    PurgeComm(door, 1);
    channel.ComSendString("\x1b[6n");
    // Take the answer as it comes; once its "[" and the final "R" are in,
    // the rest of the two seconds need not pass.
    const int64_t deadline = clock.MonotonicMs() + 2000;
    bool bracket = false;
    bool complete = false;
    while (!complete) {
      while (channel.ComCharWaiting()) {
        int c = channel.ComReadChar();
        if (c == '[') bracket = true;
        if (bracket && c == 'R') complete = true;
      }
      if (CarrierGone(door)) CarrierLost(door);
      const int64_t left = deadline - clock.MonotonicMs();
      if (complete || left <= 0) break;
      WakeReasons wake = WaitForCallerEvents(door, int(left));
      if (wake.hangup) CarrierLost(door);
    }
    if (bracket) {
      door.session.AnsiOn = -1;
      PurgeComm(door, 1);
      return;
    }
  }
}

}  // namespace gabline
