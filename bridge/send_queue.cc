/*
 * Paces a bounded first-in, first-out queue with a token bucket: PopReady spends one token per
 * line, and both it and NextReadyMs first credit the time that has passed.
 */
#include "bridge/send_queue.h"

#include <algorithm>
#include <cmath>

namespace gabline {

bool SendQueue::Push(std::string line) {
  if (lines_.size() >= max_lines_) {
    ++dropped_;
    return false;
  }
  lines_.push_back(std::move(line));
  return true;
}

void SendQueue::Refill(int64_t now_ms) {
  // On the first call, or when the clock went back, only the reference time moves and no tokens
  // are credited.
  if (refilled_ms_ < 0 || now_ms < refilled_ms_) {
    refilled_ms_ = now_ms;
    return;
  }
  if (interval_ms_ <= 0) {
    tokens_ = burst_;
  } else {
    tokens_ = std::min<double>(burst_, tokens_ + double(now_ms - refilled_ms_) / interval_ms_);
  }
  refilled_ms_ = now_ms;
}

bool SendQueue::PopReady(int64_t now_ms, std::string& line) {
  if (lines_.empty()) return false;
  Refill(now_ms);
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

int64_t SendQueue::NextReadyMs(int64_t now_ms) {
  if (lines_.empty()) return -1;
  Refill(now_ms);
  if (tokens_ >= 1.0 || interval_ms_ <= 0) return now_ms;
  // Rounded up so that the token is whole by then: 0.25 tokens at 1000 ms per line means waiting
  // 750 ms.
  return now_ms + int64_t(std::ceil((1.0 - tokens_) * interval_ms_));
}

}  // namespace gabline
