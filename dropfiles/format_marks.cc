#include "dropfiles/format_marks.h"

namespace gabline {
namespace {

// A DOOR.SYS has at least this many lines in its shortest forms.
constexpr size_t kDoorSysLeastLines = 20;
// Line 1 quoted in the sysop log: at most this long, control bytes shown as "?".
constexpr size_t kQuotedWidth = 40;

std::string Quoted(std::string_view line) {
  std::string out = "\"";
  for (char c : line.substr(0, kQuotedWidth))
    out += static_cast<unsigned char>(c) < 32 || c == 0x7F ? '?' : c;
  if (line.size() > kQuotedWidth) out += "...";
  return out + "\"";
}

bool IsComPort(std::string_view line) {
  const std::string text = Upper(Trim(line));
  if (text == "LOCAL") return true;
  if (text.size() < 4 || text.compare(0, 3, "COM") != 0) return false;
  size_t end = text.back() == ':' ? text.size() - 1 : text.size();
  // "COM:" has the four characters asked for above, but without its colon `end` is 3: no digit is
  // left, so it is no port.
  if (end == 3) return false;
  for (size_t i = 3; i < end; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool IsCommType(std::string_view line) {
  const std::string text = Trim(line);
  return text == "0" || text == "1" || text == "2";
}

}  // namespace

std::string NotADoorSys(const TextLines& text) {
  if (text.lines.empty() || IsComPort(text.lines[0]) || text.lines.size() >= kDoorSysLeastLines)
    return "";
  const size_t count = text.lines.size();
  std::string why = "has " + std::to_string(count) + (count == 1 ? " line" : " lines") +
                    " and line 1 is " + Quoted(Trim(text.lines[0]));
  if (IsCommType(text.lines[0])) return why + ": is it a DOOR32.SYS?";
  return why + ": a DOOR.SYS starts with a COM port (COM1:, COM0:) or has at least 20 lines";
}

std::string NotADoor32Sys(const TextLines& text) {
  if (text.lines.empty() || IsCommType(text.lines[0])) return "";
  const std::string why =
      "has " + Quoted(Trim(text.lines[0])) + " on line 1, not a comm type 0, 1 or 2";
  if (IsComPort(text.lines[0])) return why + ": is it a DOOR.SYS?";
  return why;
}

}  // namespace gabline
