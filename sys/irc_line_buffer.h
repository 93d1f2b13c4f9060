// Bytes of an IRC stream cut into lines: a line ends at LF (a CR before it
// is dropped; a bare CR ends a line too, as some servers send). A line
// longer than the limit is cut there, so a hostile server cannot make the
// buffer grow without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

class IrcLineBuffer {
 public:
  // Far above the 512 bytes of the protocol (tags can add 8 KB).
  static constexpr size_t kMaxLine = 16384;
  // Appends `bytes`; every line completed goes to `lines`.
  void Add(std::string_view bytes, std::vector<std::string>& lines);

 private:
  std::string partial_;
  bool discarding_ = false;  // inside a line already cut at the limit
};

}  // namespace gabline
