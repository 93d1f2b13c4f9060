// The character set the door sends the caller: CP437, and on request UTF-8
// itself for BBSes that do not translate. (What the caller types is decided
// apart from this, in terminal/input_encoding.h.)
#pragma once

#include <string>
#include <string_view>

namespace gabline {

// The bytes to send for `text`: as they are, or with `utf8` each CP437
// glyph as UTF-8. Control codes (line ends, ESC of the colour sequences,
// BS, BEL) stay as they are, so columns and sequences are unchanged.
std::string CallerOutputBytes(std::string_view text, bool utf8);

}  // namespace gabline
