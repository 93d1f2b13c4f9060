// One entry point per fuzz target, shared by two drivers: libFuzzer (the
// `make fuzz` build, where the entry becomes LLVMFuzzerTestOneInput) and the
// seed replay of the unit tests (where every entry registers itself by name
// and each seed file of fuzz/corpus/<name>/ is fed to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace gabline::fuzz {

// Feeds one input to a target; returns 0 (libFuzzer's convention). A broken
// promise of the code under test ends the process with abort(), so both
// drivers report it.
using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// The registered targets by name (the replay build only).
inline std::map<std::string, FuzzEntry>& Targets() {
  static std::map<std::string, FuzzEntry> targets;
  return targets;
}

struct RegisterTarget {
  RegisterTarget(const char* name, FuzzEntry entry) { Targets()[name] = entry; }
};

// Takes control values off the front of a fuzz input; the rest is text.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
  // The next byte (0 when the input is used up).
  uint8_t Byte() {
    if (pos_ >= data_.size()) return 0;
    return uint8_t(data_[pos_++]);
  }
  // A small signed number from the next byte, -128..127.
  int Signed() { return int(int8_t(Byte())); }
  // The next `count` bytes (fewer at the end).
  std::string_view Take(size_t count) {
    std::string_view s = data_.substr(pos_, count);
    pos_ += s.size();
    return s;
  }
  std::string_view Rest() { return Take(data_.size()); }
  bool empty() const { return pos_ >= data_.size(); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// Ends the run when a promise of the code under test is broken.
inline void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace gabline::fuzz

#ifdef GABLINE_FUZZ_REPLAY
#define GABLINE_FUZZ_TARGET(name, entry) \
  static ::gabline::fuzz::RegisterTarget gabline_fuzz_register_##name(#name, entry);
#else
#define GABLINE_FUZZ_TARGET(name, entry)                                    \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return entry(data, size);                                               \
  }
#endif
