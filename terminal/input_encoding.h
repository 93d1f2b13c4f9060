// The character set of what a caller types, decided once per session from
// the bytes their terminal sends. CP437 terminals (SyncTERM, NetRunner, qodem
// and every other BBS terminal in CP437 mode) send a letter above 127 as its
// CP437 byte (é is 0x82, £ 0x9C, ╔ 0xC9); UTF-8 terminals send UTF-8. The
// door speaks CP437 inside, so both end up as CP437 characters.
//
// The rule, byte by byte until it is decided:
// - a byte above 127 that cannot be part of a valid UTF-8 sequence (a stray
//   continuation byte, C0, C1, F5-FF, a sequence cut short) makes the caller
//   a CP437 caller, and the bytes are their CP437 characters;
// - a valid 3- or 4-byte UTF-8 sequence, or a 2-byte one whose character
//   CP437 has as text, makes the caller a UTF-8 caller;
// - a valid 2-byte sequence whose character CP437 lacks is taken as two
//   CP437 characters and decides nothing: the box pieces CP437 callers type
//   are such pairs ("═╗" is CD BB, "─┐" C4 BF, "█▓" DB B2).
// Once decided it stays. A UTF-8 caller's characters become their CP437
// character, or are dropped whole when the code page has none (or only a
// control code); bytes that are no UTF-8 are dropped. A character split
// between two reads is still one character.
#pragma once

#include <string>
#include <string_view>

namespace gabline {

enum class InputCharset { kUndecided, kCp437, kUtf8 };

class CallerInputEncoding {
 public:
  // `utf8` true: a UTF-8 caller from the start (the /UTF8 switch).
  explicit CallerInputEncoding(bool utf8 = false)
      : charset_(utf8 ? InputCharset::kUtf8 : InputCharset::kUndecided) {}

  // Appends the CP437 keys among the bytes of `in` to `out`; the start of a
  // UTF-8 sequence waits for the rest in the next call.
  void Feed(std::string_view in, std::string& out);
  // Gives up on a sequence begun (the caller's input was discarded).
  void Flush();

  InputCharset Charset() const { return charset_; }
  // True while the start of a UTF-8 sequence waits for the rest.
  bool Pending() const { return need_ > 0; }

 private:
  void Begin(unsigned char lead, int continuations);
  void Complete(std::string& out);
  void CutShort(std::string& out);

  InputCharset charset_;
  std::string begun_;         // the bytes of the sequence so far (at most 3)
  char32_t code_ = 0;         // its character's bits so far
  int need_ = 0;              // continuation bytes still expected
  unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
  unsigned char high_ = 0xBF;
};

}  // namespace gabline
