#include "session/sysop_log.h"

#include <cstdio>
#include <cstring>

#include "session/sysop_log_limit.h"
#include "sys/path_access.h"
#include "terminal/cp437.h"

namespace gabline {
namespace {

// Appends one dated line; `bounded` keeps the log to its size afterwards.
void WriteLine(Door& door, const std::string& message, bool bounded) {
  const LocalTime now = door.io.clock->Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d Node %d: ", now.month, now.day,
                now.year, now.hour, now.minute, now.second, int(door.session.NodeNumber));
  const std::string line = stamp + SysopLogText(message);
  if (door.log_echo) door.log_echo(line);
  const std::string path = door.door_dir + "/" + kSysopLogName;
  if (int err = door.files.fs().Append(path, line + "\n"); err != 0) {
    SysopLogFallback(door, path, err, line);
    return;
  }
  if (bounded) KeepSysopLogBounded(door, path);
}

}  // namespace

std::string SysopLogText(std::string_view message) {
  std::string text;
  text.reserve(message.size() + 16);
  for (char c : message) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      text.push_back('?');
    } else if (u < 128) {
      text.push_back(c);
    } else {
      // The PC's letters and box characters as the sysop's terminal shows
      // them; a code of the C1 controls would be a command there.
      const char32_t glyph = Cp437GlyphToUnicode(u);
      if (glyph >= 0x80 && glyph <= 0x9F)
        text.push_back('?');
      else
        AppendUtf8(glyph, text);
    }
  }
  return text;
}

void SysopLogFallback(Door& door, const std::string& log_path, int err, const std::string& line) {
  if (door.io.system_log == nullptr) return;
  door.io.system_log->Write(AbsolutePathOf(log_path) + " cannot be written (" + std::strerror(err) +
                            "): " + line);
}

void SysopLog(Door& door, const std::string& message) { WriteLine(door, message, true); }

void SysopLogUnbounded(Door& door, const std::string& message) { WriteLine(door, message, false); }

}  // namespace gabline
