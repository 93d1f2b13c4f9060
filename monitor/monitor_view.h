// `gabline MONITOR` in a terminal: the sysop's live view of the room, and
// the loop behind it. It waits on the terminal, the door directory's
// change notification and one watch per running node, all at once, and
// does nothing while nothing changes: no polling of the nodes, a redraw
// only for a change, a key, a new minute of someone's idle time or the
// clock in the title. Every action it takes is told in the sysop log.
#pragma once

#include <string>

#include "sys/clock.h"

namespace gabline {

// Runs the view for door directory `dir` until the sysop leaves it (Q) or
// the terminal goes. Returns the exit code, or -1 at once when standard
// input and output are no terminal (the caller lists the nodes instead).
int RunRoomView(const std::string& dir, Clock& clock);

}  // namespace gabline
