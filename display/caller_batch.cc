/*
 * Routes the caller's text either straight to the channel or into the outermost CallerBatch, whose
 * string door.caller_batch points to. Inner batches leave that pointer alone.
 */
#include "display/caller_batch.h"

#include <exception>

namespace gabline {

void SendCallerText(Door& door, std::string_view text) {
  if (door.session.LocalMode != 0) return;
  if (door.caller_batch != nullptr) {
    door.caller_batch->append(text);
  } else {
    door.io.channel->ComSendString(text);
  }
}

CallerBatch::CallerBatch(Door& door) : door_(door), outermost_(door.caller_batch == nullptr) {
  if (outermost_) door_.caller_batch = &text_;
}

CallerBatch::~CallerBatch() noexcept(false) {
  if (!outermost_) return;
  door_.caller_batch = nullptr;
  if (std::uncaught_exceptions() == 0) {
    Send();
    return;
  }
  try {
    Send();
  } catch (...) {
  }
}

void CallerBatch::Flush() {
  if (!outermost_) return;
  // Detached while sending, or SendCallerText would append the text to this batch again.
  door_.caller_batch = nullptr;
  Send();
  door_.caller_batch = &text_;
}

void CallerBatch::Send() {
  // Taken out first: a send that ends the door must not find it again.
  std::string text = std::move(text_);
  // A moved-from string has no specified content, so it is emptied explicitly.
  text_.clear();
  if (!text.empty()) SendCallerText(door_, text);
}

}  // namespace gabline
