#include "sys/utf8_output.h"

#include <optional>

#include "sys/cp437.h"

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

}  // namespace

std::string CallerOutputBytes(std::string_view text, bool utf8) {
  if (!utf8) return std::string(text);
  return Cp437TextToUtf8(text);
}

void Utf8InputFilter::Flush(std::string&) { need_ = 0; }

void Utf8InputFilter::Finish(std::string& out) {
  const std::optional<uint8_t> ch = UnicodeToCp437(code_);
  if (ch && *ch >= 32 && *ch != 127) out.push_back(char(*ch));
}

void Utf8InputFilter::Feed(std::string_view in, std::string& out) {
  for (char c : in) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (need_ > 0) {
      if (b >= low_ && b <= high_) {
        code_ = (code_ << 6) | (b & 0x3F);
        low_ = 0x80;
        high_ = 0xBF;
        if (--need_ == 0) Finish(out);
        continue;
      }
      // Cut short: the bytes so far were no character. This byte starts
      // afresh.
      need_ = 0;
    }
    const int n = ContinuationsAfter(b);
    if (n > 0) {
      need_ = n;
      code_ = b & (0x3F >> n);
      // The second byte's range rules out over-long forms, surrogates and
      // codes above U+10FFFF.
      low_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
      high_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    } else if (b < 0x80) {
      out.push_back(c);
    }
    // Any other byte above 127 (a stray continuation byte, C0, C1, F5-FF)
    // is dropped.
  }
}

}  // namespace gabline
