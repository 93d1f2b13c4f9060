// The wait of the test clock: looks at the handles without blocking and,
// when none is ready, lets the timeout pass on `clock` instead of in real
// time, so a wait on real descriptors (a monitor socket, a pipe) cannot
// stall a test.
#pragma once

#include <vector>

#include "sys/clock.h"
#include "sys/event_wait.h"

namespace gabline {

class ClockEventWait : public EventWait {
 public:
  explicit ClockEventWait(Clock& clock) : clock_(clock) {}
  WaitResult Wait(std::vector<WaitOn>& items, int timeout_ms) override;

 private:
  Clock& clock_;
};

}  // namespace gabline
