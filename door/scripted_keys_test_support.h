// Test doubles for the door's input loops: a console and a caller line whose
// keys become available only once the door's fake clock reaches their time,
// so a test can say "ESC five minutes after the start".
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "sys/caller_channel.h"
#include "sys/clock.h"
#include "sys/local_console.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_console.h"

namespace gabline::testing {

// Local keys: those queued with Press/PressExtended come at once, those
// scripted with At come when the clock's monotonic time reaches them.
class ScriptedConsole : public FakeConsole {
 public:
  explicit ScriptedConsole(Clock& clock) : clock_(clock) {}
  void At(int64_t ms, std::string key) { script_.emplace_back(ms, std::move(key)); }
  std::string ReadKey() override {
    if (!keys.empty()) return FakeConsole::ReadKey();
    if (script_.empty() || script_.front().first > clock_.MonotonicMs()) return "";
    std::string key = script_.front().second;
    script_.pop_front();
    return key;
  }
  bool KeyWaiting() override {
    return !keys.empty() || (!script_.empty() && script_.front().first <= clock_.MonotonicMs());
  }

 private:
  Clock& clock_;
  std::deque<std::pair<int64_t, std::string>> script_;
};

// Caller bytes on a schedule, and a line that can be reopened like a serial
// device when asked.
class ScriptedChannel : public FakeChannel {
 public:
  explicit ScriptedChannel(Clock& clock) : clock_(clock) {}
  void At(int64_t ms, std::string bytes) { script_.emplace_back(ms, std::move(bytes)); }
  int ComCharWaiting() override {
    Release();
    return FakeChannel::ComCharWaiting();
  }
  int ComReadChar() override {
    Release();
    return FakeChannel::ComReadChar();
  }
  bool CanReopen() const override { return reopenable; }
  bool reopenable = false;

 private:
  void Release() {
    while (!script_.empty() && script_.front().first <= clock_.MonotonicMs()) {
      Type(script_.front().second);
      script_.pop_front();
    }
  }
  Clock& clock_;
  std::deque<std::pair<int64_t, std::string>> script_;
};

}  // namespace gabline::testing
