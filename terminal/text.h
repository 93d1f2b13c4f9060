// The small text rules used everywhere: case, blanks, two-digit numbers.
// The door's names, commands and file names are compared in ASCII: only a-z
// change case, every other byte (CP437 letters too) stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace gabline {

// Upper-cases a-z only.
std::string Upper(std::string_view text);
// Lower-cases A-Z only.
std::string Lower(std::string_view text);

// Removes blanks at both ends.
std::string Trim(std::string_view text);

// Removes blanks and tabs at both ends.
std::string TrimBlanks(std::string_view text);

// The last two decimal digits of a number from 0 up, with a leading zero
// ("07").
std::string TwoDigits(int value);

}  // namespace gabline
