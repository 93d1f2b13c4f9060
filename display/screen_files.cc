// Placeholder: replaced by the real unit.
#include "display/screen_files.h"
#include "sys/door_error.h"

namespace gabline {
void ShowAsciiFile(Door&, std::string&, int16_t, int16_t) {}
void ShowAnsiFile(Door&, std::string&, int16_t, int16_t) {}
}  // namespace gabline
