#include "session/sysop_log.h"

#include <cstdio>

#include "session/sysop_log_limit.h"

namespace gabline {

void SysopLog(Door& door, const std::string& message) {
  const LocalTime now = door.io.clock->Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d Node %d: ", now.month,
                now.day, now.year, now.hour, now.minute, now.second,
                int(door.session.NodeNumber));
  std::string text = message;
  // Drop-file text can reach a message; it must not reach the sysop's
  // terminal as escape sequences when the log is read.
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  door.files.fs().Append(door.door_dir + "/" + kSysopLogName, stamp + text + "\n");
  KeepSysopLogBounded(door, door.door_dir + "/" + kSysopLogName);
}

}  // namespace gabline
