// Placeholder: replaced by the real unit.
#include "display/display.h"
#include "sys/door_error.h"

namespace gabline {
void AnsiColor(const Door&, int16_t, int16_t, std::string& f, std::string& b) { f = "\x1b[1;37;"; b = "40m"; }
void NewLines(Door& door, int16_t count) { for (int i = 0; i < count; ++i) if (!door.session.LocalMode) door.io.channel->ComSendString("\r\n"); door.screen.CursorCol = 1; }
void ColorPrint(Door& door, std::string& text, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t newLine, int16_t, int16_t, int16_t) {
  if (!door.session.LocalMode) door.io.channel->ComSendString(text);
  door.local.Write(text);
  if (newLine) NewLines(door, 1);
}
void LocalWrite(Door& door, const std::string& text) { door.local.Write(text); }
}  // namespace gabline
