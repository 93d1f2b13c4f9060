// The lines waiting to go to the network, and the pace they go at: a burst
// of a few lines, then one line per interval, within what servers take
// before they throttle or drop a client for flooding. The queue is bounded:
// while the link is down it holds what local callers said until it is back,
// and what comes past the bound is counted as dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace gabline {

class SendQueue {
 public:
  SendQueue(size_t max_lines, int burst, int interval_ms)
      : max_lines_(max_lines), burst_(burst), interval_ms_(interval_ms), tokens_(burst) {}

  // Queues one protocol line; false (and counted) when the queue is full.
  bool Push(std::string line);
  // The next line when the pace allows one at `now_ms`; false otherwise.
  bool PopReady(int64_t now_ms, std::string& line);
  // When PopReady can next give a line (now_ms when it can at once); -1
  // when the queue is empty.
  int64_t NextReadyMs(int64_t now_ms);

  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  // Lines dropped since the last TakeDropped.
  uint64_t TakeDropped() {
    uint64_t d = dropped_;
    dropped_ = 0;
    return d;
  }
  uint64_t dropped() const { return dropped_; }

 private:
  void Refill(int64_t now_ms);
  std::deque<std::string> lines_;
  size_t max_lines_;
  int burst_;
  int interval_ms_;
  double tokens_;
  int64_t refilled_ms_ = -1;
  uint64_t dropped_ = 0;
};

}  // namespace gabline
