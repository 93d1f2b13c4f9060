// A caller line for tests: records what was sent, feeds scripted keys, can
// lose its carrier on demand.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "sys/caller_channel.h"

namespace gabline {

class FakeChannel : public CallerChannel {
 public:
  int ComOpen(int port, int& irqOrStatus, int, int, int32_t, int, int fossil) override {
    opened = true;
    ++open_count;
    irqOrStatus = fossil ? fossil_answer : irqOrStatus;
    return open_error;
  }
  void ComClose() override {
    opened = false;
    ++close_count;
  }
  void ComPurge() override {
    input.clear();
    ++purge_count;
  }
  int ComCharWaiting() override { return input.empty() ? 0 : 1; }
  int ComReadChar() override {
    if (input.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(input.front());
    input.pop_front();
    return c;
  }
  void ComSendString(std::string_view text) override {
    if (!carrier_lost) sent.append(text);
  }
  int ComCarrierLost() override { return carrier_lost ? 1 : 0; }

  // Queues bytes as if the caller typed them.
  void Type(std::string_view keys) { input.insert(input.end(), keys.begin(), keys.end()); }
  // Returns what was sent since the last call and forgets it.
  std::string TakeSent() {
    std::string s;
    s.swap(sent);
    return s;
  }

  std::deque<char> input;
  std::string sent;
  bool carrier_lost = false;
  bool opened = false;
  int open_count = 0;
  int close_count = 0;
  int purge_count = 0;
  int fossil_answer = 6484;
  int open_error = 0;
};

}  // namespace gabline
