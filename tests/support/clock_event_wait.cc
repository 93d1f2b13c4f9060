#include "tests/support/clock_event_wait.h"

namespace gabline {

WaitResult ClockEventWait::Wait(std::vector<WaitOn>& items, int timeout_ms) {
  WaitResult result = DefaultEventWait().Wait(items, 0);  // a look, never a wait
  if (result.ready == 0 && !result.signalled) clock_.SleepMs(timeout_ms < 0 ? 0 : timeout_ms);
  return result;
}

}  // namespace gabline
