#include "door/caller_line_setup.h"

#include <memory>

#include "door/wait.h"
#include "sys/channel_factory.h"
#include "sys/stdin_keys_console.h"
#include "sys/terminal_console.h"

namespace gabline {

namespace {

// gabline LOCAL: the sysop's terminal, or the bytes of standard input when
// it is no terminal (a scripted run).
void InstallLocalConsole(Door& door) {
  std::unique_ptr<LocalConsole> console = TerminalConsole::Open(*door.io.clock);
  if (!console) console = std::make_unique<StdinKeysConsole>(*door.io.clock, 0);
  door.owned_console = std::move(console);
  door.io.console = door.owned_console.get();
}

ChannelKind KindOf(CallerLineKind kind) {
  switch (kind) {
    case CallerLineKind::kStdio:
      return ChannelKind::kStdio;
    case CallerLineKind::kSerialPort:
      return ChannelKind::kSerialPort;
    case CallerLineKind::kSerialFd:
      return ChannelKind::kSerialFd;
    case CallerLineKind::kSocket:
      return ChannelKind::kSocket;
    default:
      return ChannelKind::kNone;
  }
}

// The line as the sysop's view names it.
CallerLineType LineTypeOf(CallerLineKind kind) {
  switch (kind) {
    case CallerLineKind::kLocalConsole:
      return CallerLineType::kLocal;
    case CallerLineKind::kStdio:
      return CallerLineType::kStdio;
    case CallerLineKind::kSocket:
      return CallerLineType::kSocket;
    case CallerLineKind::kSerialPort:
    case CallerLineKind::kSerialFd:
      return CallerLineType::kSerial;
    default:
      return CallerLineType::kUnknown;
  }
}

}  // namespace

void InstallCallerLine(Door& door, const CallerLineChoice& choice) {
  door.line_type = LineTypeOf(choice.kind);
  if (door.io.keep_channel) return;
  if (choice.kind == CallerLineKind::kLocalConsole) {
    door.owned_channel = std::make_unique<NullChannel>();
    door.io.channel = door.owned_channel.get();
    InstallLocalConsole(door);
    return;
  }
  // Every other session is headless: the caller's terminal is never the
  // sysop's console.
  ChannelChoice made;
  made.kind = KindOf(choice.kind);
  made.fd = choice.fd;
  made.telnet = choice.telnet;
  made.utf8 = choice.utf8;
  door.owned_channel = MakeChannel(made);
  door.io.channel = door.owned_channel.get();
  // Output held by the caller's XOFF waits for XON, but not past a hang-up:
  // without this a SIGHUP while output is held left every later line
  // waiting out the channel's own limit, and the door never ended.
  door.io.channel->SetHoldWait([&door] { return !TakeHangupSignal(door); });
}

}  // namespace gabline
