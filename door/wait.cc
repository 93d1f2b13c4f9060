// Placeholder: replaced by the real unit.
#include "door/wait.h"
#include "sys/door_error.h"

namespace gabline {
WakeReasons WaitForEvents(Door& door, int timeout_ms) { door.io.clock->SleepMs(timeout_ms); WakeReasons w; w.timeout = true; return w; }
void DelaySeconds(Door& door, int16_t s) { door.io.clock->SleepMs(int64_t(s) * 1000); }
void InstallHangupSignals(Door&) {}
}  // namespace gabline
