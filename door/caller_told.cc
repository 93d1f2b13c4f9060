#include "door/caller_told.h"

#include <optional>

#include "display/caller_notice.h"
#include "door/caller_line.h"
#include "door/caller_line_setup.h"
#include "session/sysop_log.h"

namespace gabline {
namespace {

// The caller's line as far as the start-up knows it now; nothing (and why
// in `unknown`) when it cannot know it.
std::optional<CallerLineChoice> KnownLine(Door& door, std::string& unknown) {
  const DoorSettings& settings = door.settings;
  if (!door.drop_file_read) {
    if (settings.UseFossil != 1) {
      unknown =
          "the command line has no /FD, and the drop file that would name the caller's "
          "line was not read";
      return std::nullopt;
    }
    // Before the drop file, only "/FD" names a line: the BBS's standard I/O.
    CallerLineChoice stdio;
    stdio.kind = CallerLineKind::kStdio;
    stdio.telnet = settings.TelnetSwitch == 1;
    stdio.utf8 = settings.Utf8Output;
    return stdio;
  }
  CallerLineChoice choice = ChooseCallerLine(settings, door.session, settings.TelnetSwitch);
  switch (choice.kind) {
    case CallerLineKind::kStdio:
    case CallerLineKind::kSocket:
    case CallerLineKind::kSerialFd:
      return choice;
    case CallerLineKind::kSerialPort:
      // A COM port the door opens itself may be the line of the session
      // that holds this node: it is opened only by the node's own session.
      if (door.node_lock_fd >= 0) return choice;
      unknown = "the caller is on COM" + std::to_string(choice.port) +
                ", which the door opens only once this session holds its node";
      return std::nullopt;
    case CallerLineKind::kNobody:
      unknown = "the drop file calls the session local, and no /FD names the caller's line";
      return std::nullopt;
    case CallerLineKind::kBadHandle:
      unknown = choice.problem;
      return std::nullopt;
    case CallerLineKind::kLocalConsole:
      break;
  }
  return std::nullopt;
}

bool OpenKnownLine(Door& door) {
  std::string unknown;
  const std::optional<CallerLineChoice> line = KnownLine(door, unknown);
  if (!line) {
    SysopLog(door, "The caller was told nothing: " + unknown);
    return false;
  }
  InstallCallerLine(door, *line);
  CallerChannel& channel = *door.io.channel;
  if (line->kind == CallerLineKind::kSerialPort) {
    int irq = line->irq;
    door.channel_opened = channel.ComOpen(line->port, irq, 0, 0, 0, 3, 0) == 0;
  } else {
    int status = 0;
    channel.ComOpen(door.session.ComPort, status, 0, 0, 0, 3, 1);
    door.channel_opened = status == kFossilReady;
  }
  if (!door.channel_opened) {
    SysopLog(door, "The caller was told nothing: the caller's line could not be opened");
    return false;
  }
  // The line is a remote caller's, whatever the drop file said.
  door.session.LocalMode = 0;
  return true;
}

}  // namespace

bool TellCallerNotServed(Door& door) {
  if (door.told_unavailable) return true;
  // The sysop at their own terminal reads the local screen.
  if (door.settings.LocalStart) return false;
  if (!door.channel_opened && !OpenKnownLine(door)) return false;
  if (door.session.LocalMode != 0) return false;
  TellCallerUnavailable(door);
  return door.told_unavailable;
}

}  // namespace gabline
