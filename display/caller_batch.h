// Several texts for the caller sent as one write: the messages shown at the
// prompt go out together instead of one write (and one wake-up of the
// caller's terminal) per line.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace gabline {

// Sends `text` to the caller (nothing in a local session), into the batch
// while one is open: every text the door sends goes through here, so a
// batch keeps them in order.
void SendCallerText(Door& door, std::string_view text);

// Gathers what the colour writer sends to the caller while it lives and
// sends it when it ends. Batches nest: the outermost one sends.
class CallerBatch {
 public:
  explicit CallerBatch(Door& door);
  // Sends what was gathered; during an unwinding exception a failing send
  // is dropped.
  ~CallerBatch() noexcept(false);
  CallerBatch(const CallerBatch&) = delete;
  CallerBatch& operator=(const CallerBatch&) = delete;

  // Sends what was gathered so far.
  void Flush();

 private:
  void Send();
  Door& door_;
  std::string text_;
  bool outermost_;
};

}  // namespace gabline
