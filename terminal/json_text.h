// Text for JSON documents (gabline STATUS --json): a string of the door's
// CP437 text as a JSON string in UTF-8, and the few other values the status
// holds. Our own small writer, so every byte that reaches a web page is one
// we chose: control characters escaped, never passed on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gabline {

// `cp437` as a quoted JSON string: letters and signs above 127 as the
// Unicode characters they show, '"' and '\' escaped, and the control codes
// (0-31 and 127), which show as glyphs on a PC screen but are commands
// elsewhere, as \u escapes.
std::string JsonString(std::string_view cp437);

// A string already in UTF-8 (an IRC nick, a path): the same escapes; a byte
// that is no part of a valid UTF-8 character becomes U+FFFD.
std::string JsonUtf8String(std::string_view utf8);

inline std::string JsonBool(bool value) { return value ? "true" : "false"; }
inline std::string JsonNumber(int64_t value) { return std::to_string(value); }

}  // namespace gabline
