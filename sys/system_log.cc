/*
 * Writes lines to syslog, setting its name and options once, on the first write.
 */
#include "sys/system_log.h"

#include <syslog.h>

namespace gabline {

void Syslog::Write(const std::string& line) {
  static const bool opened = [] {
    openlog("gabline", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  // The fixed format keeps percent signs in the line from being read as conversions.
  syslog(LOG_ERR, "%s", line.c_str());
}

SystemLog& DefaultSystemLog() {
  static Syslog log;
  return log;
}

}  // namespace gabline
