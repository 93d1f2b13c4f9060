// The caller's character set: the door speaks CP437, and on request sends
// UTF-8 itself for BBSes that do not translate. Whatever the setting, a
// UTF-8 character a caller's terminal sends is dropped whole, so it never
// turns into two or three stray CP437 characters in the line editor.
#pragma once

#include <string>
#include <string_view>

namespace gabline {

// The bytes to send for `text`: as they are, or with `utf8` each CP437
// glyph as UTF-8. Control codes (line ends, ESC of the colour sequences,
// BS, BEL) stay as they are, so columns and sequences are unchanged.
std::string CallerOutputBytes(std::string_view text, bool utf8);

// Drops the multi-byte UTF-8 characters of the caller's input. A complete,
// well-formed sequence (lead C2-F4 and its continuation bytes) is dropped
// whole, also when it is split between reads; any other byte passes, so
// CP437 text from a translating BBS stays as it was (a lead byte that no
// continuation follows is a CP437 character and is passed on when the next
// byte shows it).
class Utf8InputFilter {
 public:
  // Appends the bytes of `in` that are not part of a UTF-8 character to
  // `out`; an unfinished sequence waits for the next call.
  void Feed(std::string_view in, std::string& out);
  // True while the start of a possible UTF-8 character waits for the rest.
  bool Pending() const { return !pending_.empty(); }
  // Gives up on the waiting bytes: they pass on as CP437 characters.
  void Flush(std::string& out);

 private:
  std::string pending_;
  int need_ = 0;  // continuation bytes still expected
};

}  // namespace gabline
