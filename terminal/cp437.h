// Code page 437, the character set of the PC text screen and of the door's
// files and callers, to Unicode and UTF-8: for showing the local screen on a
// UTF-8 terminal and for callers whose terminal wants UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gabline {

// The Unicode character a screen cell holding `ch` shows. Every code is a
// glyph here, the control codes too (1 is a smiling face, 13 a note); 0 and
// 255 show as a blank.
char32_t Cp437GlyphToUnicode(uint8_t ch);

// The UTF-8 text of that glyph (1 to 3 bytes).
std::string_view Cp437GlyphToUtf8(uint8_t ch);

// Converts text bound for a terminal from CP437 to UTF-8. Control codes
// (0-31 and 127) stay as they are, so line ends and escape sequences keep
// working; every other byte becomes its glyph.
std::string Cp437TextToUtf8(std::string_view text);

// The CP437 code of a Unicode character, or nothing when the code page has
// none. ASCII maps to itself; the control glyphs map back to their codes.
std::optional<uint8_t> UnicodeToCp437(char32_t u);

// Appends the UTF-8 encoding of `u` to `out`.
void AppendUtf8(char32_t u, std::string& out);

}  // namespace gabline
