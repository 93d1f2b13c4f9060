// Lock files for tests: another holder keeps the lock until a chosen time
// of a clock (or for ever), or every try fails with a chosen errno, and the
// tries and the lock's state can be looked at.
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "sys/file_lock.h"

namespace gabline {

class FakeFileLocks : public FileLocks {
 public:
  static constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

  explicit FakeFileLocks(Clock& clock) : clock_(clock) {}

  // Another process holds the lock until `mono_ms` of the clock.
  void HeldByAnotherUntil(int64_t mono_ms) { other_until_ms_ = mono_ms; }
  // Every try fails with `err` (0: no more failures).
  void FailWith(int err) { fail_ = err; }

  int TryLock(const std::string& path, int& handle) override {
    ++tries_;
    last_path_ = path;
    handle = -1;
    if (fail_ != 0) return fail_;
    if (held_ || clock_.MonotonicMs() < other_until_ms_) return EWOULDBLOCK;
    held_ = true;
    handle = ++next_handle_;
    return 0;
  }
  void Unlock(int handle) override {
    if (handle == next_handle_) held_ = false;
  }

  int tries() const { return tries_; }
  bool held() const { return held_; }
  const std::string& last_path() const { return last_path_; }

 private:
  Clock& clock_;
  int64_t other_until_ms_ = 0;
  int fail_ = 0;
  int tries_ = 0;
  bool held_ = false;
  int next_handle_ = 0;
  std::string last_path_;
};

}  // namespace gabline
