#include "terminal/input_encoding.h"

#include <optional>

#include "terminal/cp437.h"

namespace gabline {
namespace {

// Continuation bytes a UTF-8 lead byte announces; 0 for a byte that starts
// no multi-byte character (ASCII, a stray continuation, C0/C1, F5-FF).
int ContinuationsAfter(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return 0;
}

// The CP437 text character of `u`: none when the code page lacks it or has
// it only as a control code (below 32, or 127), which a key must never be.
std::optional<char> Cp437Text(char32_t u) {
  const std::optional<uint8_t> ch = UnicodeToCp437(u);
  if (!ch || *ch < 32 || *ch == 127) return std::nullopt;
  return char(*ch);
}

}  // namespace

void CallerInputEncoding::Flush() {
  need_ = 0;
  begun_.clear();
}

void CallerInputEncoding::Begin(unsigned char lead, int continuations) {
  need_ = continuations;
  begun_.assign(1, char(lead));
  code_ = lead & (0x3F >> continuations);
  // The second byte's range rules out over-long forms, surrogates and codes
  // above U+10FFFF.
  low_ = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  high_ = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
}

void CallerInputEncoding::Complete(std::string& out) {
  const std::optional<char> text = Cp437Text(code_);
  if (charset_ == InputCharset::kUndecided) {
    if (begun_.size() == 2 && !text) {
      // Two CP437 characters that happen to look like UTF-8.
      out += begun_;
      begun_.clear();
      return;
    }
    charset_ = InputCharset::kUtf8;
  }
  if (text) out.push_back(*text);
  begun_.clear();
}

void CallerInputEncoding::CutShort(std::string& out) {
  need_ = 0;
  // No UTF-8 terminal sends this: the bytes were CP437 characters, unless
  // the caller is known to speak UTF-8.
  if (charset_ == InputCharset::kUndecided) {
    charset_ = InputCharset::kCp437;
    out += begun_;
  }
  begun_.clear();
}

void CallerInputEncoding::Feed(std::string_view in, std::string& out) {
  for (char c : in) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (need_ > 0) {
      if (b >= low_ && b <= high_) {
        code_ = (code_ << 6) | (b & 0x3F);
        begun_.push_back(c);
        low_ = 0x80;
        high_ = 0xBF;
        if (--need_ == 0) Complete(out);
        continue;
      }
      CutShort(out);  // this byte starts afresh
    }
    if (b < 0x80 || charset_ == InputCharset::kCp437) {
      out.push_back(c);
      continue;
    }
    if (const int n = ContinuationsAfter(b); n > 0) {
      Begin(b, n);
      continue;
    }
    // A byte that starts no UTF-8 character: a UTF-8 caller's line noise is
    // dropped; an undecided caller has just shown a CP437 terminal.
    if (charset_ == InputCharset::kUndecided) {
      charset_ = InputCharset::kCp437;
      out.push_back(c);
    }
  }
}

}  // namespace gabline
