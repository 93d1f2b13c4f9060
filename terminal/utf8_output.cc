/*
 * Passes text through unchanged, or converts its CP437 glyphs to UTF-8.
 */
#include "terminal/utf8_output.h"

#include "terminal/cp437.h"

namespace gabline {

std::string CallerOutputBytes(std::string_view text, bool utf8) {
  if (!utf8) return std::string(text);
  return Cp437TextToUtf8(text);
}

}  // namespace gabline
