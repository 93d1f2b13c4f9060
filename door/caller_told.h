// Telling a caller the door cannot serve that it cannot: the "not
// available" line on every line the door knows at that moment, opened for
// it when the start-up had not opened it yet (always with "/FD"; a socket
// or serial line once the drop file has named it). Where the door cannot
// know the caller's line (the configuration or the drop file unreadable,
// without "/FD"), the sysop log says that the caller was told nothing, so
// the sysop knows the caller saw only a blank screen.
#pragma once

#include "session/door.h"

namespace gabline {

// Sends the "not available" line once. True when the caller got it (now or
// before); false when there is no caller line to tell (logged, except for
// the sysop's own `gabline LOCAL`).
bool TellCallerNotServed(Door& door);

}  // namespace gabline
