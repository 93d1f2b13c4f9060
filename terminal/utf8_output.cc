#include "terminal/utf8_output.h"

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

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

std::string CallerOutputBytes(std::string_view text, bool utf8) {
  if (!utf8) return std::string(text);
  return Cp437TextToUtf8(text);
}

void Utf8InputFilter::Flush(std::string& out) {
  out += pending_;
  pending_.clear();
  need_ = 0;
}

void Utf8InputFilter::Feed(std::string_view in, std::string& out) {
  for (char c : in) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (need_ > 0) {
      if (IsContinuation(b)) {
        pending_.push_back(c);
        if (--need_ == 0) pending_.clear();  // a whole character: dropped
        continue;
      }
      // Not UTF-8 after all: the waiting bytes were CP437 characters.
      Flush(out);
    }
    const int n = ContinuationsAfter(b);
    if (n > 0) {
      pending_.assign(1, c);
      need_ = n;
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace gabline
