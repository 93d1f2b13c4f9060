// The machine's system log, the last place a door's trouble can be written
// when its own log in the door directory cannot be: a door directory the
// account may not write, a full disk. Behind an interface so that tests
// record the lines instead of sending them to the machine's log
// (tests/support/recording_system_log.h).
#pragma once

#include <string>

namespace gabline {

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // One line at error priority; never throws.
  virtual void Write(const std::string& line) = 0;
};

// syslog(3) as "gabline" with the process id, facility user.
class Syslog : public SystemLog {
 public:
  void Write(const std::string& line) override;
};

// The process's one Syslog.
SystemLog& DefaultSystemLog();

}  // namespace gabline
