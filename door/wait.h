// How the door waits without burning the processor: one poll() on the
// caller channel, the local console, the door directory's change
// notification and the hang-up signals, with a timeout.
#pragma once

#include <cstdint>

#include "door/door.h"

namespace gabline {

struct WakeReasons {
  bool caller_input = false;
  bool local_input = false;
  bool dir_changed = false;  // a file event (or an untrusted watch: always)
  bool hangup = false;       // SIGHUP, SIGTERM, end of input, lost carrier
  bool timeout = false;
};

// Waits up to `timeout_ms` for input, a file event or a hang-up. Serves the
// console (a monitor) while it waits.
WakeReasons WaitForEvents(Door& door, int timeout_ms);

// Pauses `seconds` whole seconds; a lost carrier ends the pause at once
// (and, outside DoorExit and ErrorText, the door).
void DelaySeconds(Door& door, int16_t seconds);

// Installs the SIGHUP/SIGTERM handlers (they set a flag and wake the wait)
// and ignores SIGPIPE.
void InstallHangupSignals(Door& door);

}  // namespace gabline
