#include "door/caller_line_setup.h"

#include <memory>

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

}  // namespace

void InstallCallerLine(Door& door, const CallerLineChoice& choice) {
  if (door.io.keep_channel) return;
  if (choice.kind == CallerLineKind::kLocalConsole) {
    door.owned_channel = std::make_unique<NullChannel>();
    door.io.channel = door.owned_channel.get();
    InstallLocalConsole(door);
    return;
  }
  // Every other session is headless: the caller's terminal is never the
  // sysop's console. The back ends come from the channel factory; until it
  // is in place the channel the program's entry gave stays.
}

}  // namespace gabline
