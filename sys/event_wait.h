// The operating system's wait: one poll() on the handles a wait names and
// the pipe of the hang-up signals, behind an interface so that tests wait
// on their own clock. The door's waits (door/wait.h) decide what to watch
// and what a wake-up means; this says only which handles are ready.
#pragma once

#include <vector>

#include "sys/clock.h"
#include "sys/wait_handle.h"

namespace gabline {

// One handle of a wait: `input` true waits for bytes to read (or the end of
// them), false only for the other side hanging up; `write` also for room to
// write (a connection with output queued).
struct WaitOn {
  WaitHandle handle;
  bool input = true;
  bool write = false;
  bool ready = false;  // set by Wait
};

// What woke a wait.
struct WaitResult {
  int ready = 0;           // how many of the handles are ready
  bool signalled = false;  // a hang-up signal came (its pipe is drained)
};

class EventWait {
 public:
  virtual ~EventWait() = default;
  // Waits until a handle of `items` is ready, a hang-up signal comes or
  // `timeout_ms` passes, and marks the ready handles (one that is no handle
  // is never ready). With nothing to wait on it sleeps the timeout, a
  // signal ending it early.
  virtual WaitResult Wait(std::vector<WaitOn>& items, int timeout_ms) = 0;
};

// The real wait: blocks in poll().
class SystemEventWait : public EventWait {
 public:
  WaitResult Wait(std::vector<WaitOn>& items, int timeout_ms) override;
};

// The one real wait of the process.
EventWait& DefaultEventWait();

}  // namespace gabline
