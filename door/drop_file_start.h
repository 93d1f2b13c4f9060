// The start-up's one trap around the drop-file readers: where a reader's
// stop (a drop file that cannot be opened, a PCBOARD.SYS too short or
// without a connect speed) becomes the notice on the local screen, the pause
// and the end of the door.
#pragma once

#include "session/door.h"

namespace gabline {

// Runs ReadDropFile. On a reader's stop: "Error reading System File!!" in
// light red at row 19, column 20 (with a beep), 4 seconds (fewer when the
// caller is lost meanwhile), then DoorError with the reader's error number
// and location; or "Error reading
// PCBOARD.SYS" where the cursor is (with a beep), 4 seconds, then the end
// without a write-back (DoorEnded); or that end at once. Other failures
// pass as the reader threw them.
void ReadDropFileAtStart(Door& door);

}  // namespace gabline
