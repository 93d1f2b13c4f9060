#include "session/sysop_log.h"

#include <cstdio>
#include <cstring>

#include "session/sysop_log_limit.h"
#include "sys/path_access.h"

namespace gabline {

void SysopLogFallback(Door& door, const std::string& log_path, int err, const std::string& line) {
  if (door.io.system_log == nullptr) return;
  door.io.system_log->Write(AbsolutePathOf(log_path) + " cannot be written (" + std::strerror(err) +
                            "): " + line);
}

void SysopLog(Door& door, const std::string& message) {
  const LocalTime now = door.io.clock->Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d Node %d: ", now.month, now.day,
                now.year, now.hour, now.minute, now.second, int(door.session.NodeNumber));
  std::string text = message;
  // Drop-file text can reach a message; it must not reach the sysop's
  // terminal as escape sequences when the log is read.
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  const std::string path = door.door_dir + "/" + kSysopLogName;
  if (int err = door.files.fs().Append(path, stamp + text + "\n"); err != 0) {
    SysopLogFallback(door, path, err, stamp + text);
    return;
  }
  KeepSysopLogBounded(door, path);
}

}  // namespace gabline
