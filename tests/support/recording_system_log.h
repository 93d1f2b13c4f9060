// The system log of tests: keeps the lines instead of sending them to the
// machine's log.
#pragma once

#include <string>
#include <vector>

#include "sys/system_log.h"

namespace gabline {

class RecordingSystemLog : public SystemLog {
 public:
  void Write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

}  // namespace gabline
