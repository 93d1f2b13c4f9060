#include "door/caller_line_setup.h"

#include <memory>

namespace gabline {

void InstallCallerLine(Door& door, const CallerLineChoice& choice) {
  if (door.io.keep_channel) return;
  if (choice.kind == CallerLineKind::kLocalConsole) {
    door.owned_channel = std::make_unique<NullChannel>();
    door.io.channel = door.owned_channel.get();
    return;
  }
  // The back ends come from the channel factory; until it is in place the
  // channel the program's entry gave stays.
}

}  // namespace gabline
