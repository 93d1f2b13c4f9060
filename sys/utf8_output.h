// The caller's character set: the door speaks CP437, and on request sends
// UTF-8 itself for BBSes that do not translate. Whatever the setting, a
// UTF-8 character a caller's terminal sends becomes its CP437 character, or
// is dropped whole when the code page has none, so it never turns into two
// or three stray CP437 characters in the line editor.
#pragma once

#include <string>
#include <string_view>

namespace gabline {

// The bytes to send for `text`: as they are, or with `utf8` each CP437
// glyph as UTF-8. Control codes (line ends, ESC of the colour sequences,
// BS, BEL) stay as they are, so columns and sequences are unchanged.
std::string CallerOutputBytes(std::string_view text, bool utf8);

// Turns the multi-byte UTF-8 characters of the caller's input into CP437.
// A complete, well-formed character (shortest form, no surrogate, at most
// U+10FFFF) that the code page has becomes that one byte (e9 "é" gives 130),
// also when it is split between reads; one the code page lacks, or whose
// code would be a control code (below 32, or 127), is dropped whole. Every
// other byte above 127 is no text the caller could have meant and is
// dropped; ASCII passes as it is. So every byte above 127 that comes out is
// a character the caller typed.
class Utf8InputFilter {
 public:
  // Appends the keys among the bytes of `in` to `out`; an unfinished
  // character waits for the next call.
  void Feed(std::string_view in, std::string& out);
  // True while the start of a UTF-8 character waits for the rest.
  bool Pending() const { return need_ > 0; }
  // Gives up on the waiting bytes: an unfinished character is dropped.
  void Flush(std::string& out);

 private:
  void Finish(std::string& out);

  char32_t code_ = 0;         // the character's bits so far
  int need_ = 0;              // continuation bytes still expected
  unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
  unsigned char high_ = 0xBF;
};

}  // namespace gabline
