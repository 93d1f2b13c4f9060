// The 8 x 8 bitmap font of the block letters (codes 0-127 of the PC
// character set). Each glyph is 8 rows from the top; in a row byte the
// highest bit is the leftmost pixel.
#pragma once

#include <cstdint>

namespace gabline {

extern const uint8_t kFont8x8[128][8];

}  // namespace gabline
