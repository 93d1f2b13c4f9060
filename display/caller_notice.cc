#include "display/caller_notice.h"

namespace gabline {

void TellCallerUnavailable(Door& door) {
  if (door.told_unavailable) return;
  if (door.session.LocalMode != 0 || !door.channel_opened || door.io.channel == nullptr) return;
  // Plain text, no colour and no placement: whatever the terminal, and
  // whatever the screen showed, the line can be read.
  door.io.channel->ComSendString(kUnavailableLine);
  door.told_unavailable = true;
}

}  // namespace gabline
