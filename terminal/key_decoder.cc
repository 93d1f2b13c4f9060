#include "terminal/key_decoder.h"

#include <algorithm>

#include "terminal/cp437.h"
#include "terminal/scan_codes.h"

namespace gabline {
namespace {

constexpr uint8_t kEsc = 27;
// Longer sequences are no key of ours; they are dropped.
constexpr size_t kMaxSequence = 16;

struct FinalKey {
  char final_byte;
  int scan;
};

// "ESC [ ... final" and "ESC O final" with the final byte alone naming the
// key (the numbers before it only carry modifiers).
constexpr FinalKey kFinalKeys[] = {
    {'A', kScanUp},
    {'B', kScanDown},
    {'C', kScanRight},
    {'D', kScanLeft},
    {'H', kScanHome},
    {'F', kScanEnd},
    {'P', kScanF1},
    {'Q', FunctionKeyScan(2)},
    {'R', FunctionKeyScan(3)},
    {'S', FunctionKeyScan(4)},
};

struct TildeKey {
  int number;
  int scan;
};

// "ESC [ number ~": the editing keys and the function keys.
constexpr TildeKey kTildeKeys[] = {
    {1, kScanHome},           {2, kScanInsert},
    {3, kScanDelete},         {4, kScanEnd},
    {5, kScanPageUp},         {6, kScanPageDown},
    {7, kScanHome},           {8, kScanEnd},
    {11, FunctionKeyScan(1)}, {12, FunctionKeyScan(2)},
    {13, FunctionKeyScan(3)}, {14, FunctionKeyScan(4)},
    {15, FunctionKeyScan(5)}, {17, FunctionKeyScan(6)},
    {18, FunctionKeyScan(7)}, {19, FunctionKeyScan(8)},
    {20, FunctionKeyScan(9)}, {21, FunctionKeyScan(10)},
};

// ALT and a key: the PC scan code of that key.
constexpr char kQwertyRows[] = "qwertyuiop";  // 16-25
constexpr char kHomeRow[] = "asdfghjkl";      // 30-38
constexpr char kBottomRow[] = "zxcvbnm";      // 44-50

int Utf8Length(uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

int FirstNumber(std::string_view params) {
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = std::min(n * 10 + (c - '0'), 9999);
  }
  return n;
}

}  // namespace

int AltScanCode(char c) {
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (int i = 0; kQwertyRows[i]; ++i)
    if (kQwertyRows[i] == c) return 16 + i;
  for (int i = 0; kHomeRow[i]; ++i)
    if (kHomeRow[i] == c) return 30 + i;
  for (int i = 0; kBottomRow[i]; ++i)
    if (kBottomRow[i] == c) return 44 + i;
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  Tick(now_ms);  // a sequence left over from long ago was a lone ESC
  for (char c : bytes) Byte(uint8_t(c));
  last_byte_ms_ = now_ms;
}

void KeyDecoder::Tick(int64_t now_ms) {
  if (!pending_.empty() && now_ms - last_byte_ms_ >= kEscapeTimeoutMs) Settle();
}

void KeyDecoder::Flush() {
  if (!pending_.empty()) Settle();
}

int KeyDecoder::NextDeadlineMs(int64_t now_ms) const {
  if (pending_.empty()) return -1;
  return int(std::max<int64_t>(0, last_byte_ms_ + kEscapeTimeoutMs - now_ms));
}

std::string KeyDecoder::PopKey() {
  if (keys_.empty()) return "";
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void KeyDecoder::Clear() {
  keys_.clear();
  pending_.clear();
}

void KeyDecoder::Byte(uint8_t b) {
  if (pending_.empty()) {
    if (b == kEsc || (b >= 0xC2 && b <= 0xF4)) {
      pending_ += char(b);
    } else {
      Ordinary(b);
    }
    return;
  }

  if (uint8_t(pending_[0]) != kEsc) {  // a UTF-8 character in progress
    if (b >= 0x80 && b <= 0xBF) {
      pending_ += char(b);
      if (int(pending_.size()) == Utf8Length(uint8_t(pending_[0]))) FinishUtf8();
      return;
    }
    Settle();  // not UTF-8 after all: the bytes were keys of their own
    Byte(b);
    return;
  }

  if (pending_.size() == 1) {
    if (b == '[' || b == 'O') {
      pending_ += char(b);
    } else if (b == kEsc) {
      keys_.push_back("\x1b");  // the first ESC stood alone; the second waits
    } else if (int scan = AltScanCode(char(b))) {
      pending_.clear();
      Extended(scan);
    } else {
      pending_.clear();
      keys_.push_back("\x1b");
      Byte(b);
    }
    return;
  }

  const bool ss3 = pending_[1] == 'O';
  const bool console_f = pending_.size() == 3 && pending_[2] == '[';  // ESC [ [ A..E
  if (b >= 0x40 && b <= 0x7E && !(pending_.size() == 2 && !ss3 && b == '[')) {
    pending_ += char(b);
    if (console_f) {
      if (b >= 'A' && b <= 'E') Extended(kScanF1 + (b - 'A'));
      pending_.clear();
      return;
    }
    FinishSequence();
    return;
  }
  if (b >= 0x20 && b <= 0x3F && !ss3 && !console_f) {
    pending_ += char(b);
    if (pending_.size() > kMaxSequence) pending_.clear();
    return;
  }
  if (b == '[' && !ss3) {  // second "[" of the Linux console's F1-F5
    pending_ += char(b);
    return;
  }
  if (ss3 && pending_.size() == 2 && !(b >= '0' && b <= '9')) {
    pending_.clear();
    Extended(AltScanCode('o'));  // ESC O and no key after it: ALT-O
    Byte(b);
    return;
  }
  if (ss3 && b >= '0' && b <= ';' && pending_.size() < kMaxSequence) {
    pending_ += char(b);  // old xterms put modifiers here: ESC O 2 P
    return;
  }
  // A control or other byte breaks the sequence off: drop it, keep the byte.
  pending_.clear();
  Byte(b);
}

void KeyDecoder::FinishSequence() {
  const char final_byte = pending_.back();
  const std::string_view params(pending_.data() + 2, pending_.size() - 3);
  pending_.clear();
  if (final_byte == '~') {
    int n = FirstNumber(params);
    for (const auto& k : kTildeKeys) {
      if (k.number == n) return Extended(k.scan);
    }
    return;
  }
  for (const auto& k : kFinalKeys) {
    if (k.final_byte == final_byte) return Extended(k.scan);
  }
  // Anything else (a mouse report, a reply to a query): no key.
}

void KeyDecoder::FinishUtf8() {
  const std::string bytes = std::move(pending_);
  pending_.clear();
  char32_t u = uint8_t(bytes[0]) & (0x7F >> bytes.size());
  for (size_t i = 1; i < bytes.size(); ++i) u = (u << 6) | (uint8_t(bytes[i]) & 0x3F);
  if (auto ch = UnicodeToCp437(u)) {
    Ordinary(*ch);
  }
  // A character the code page lacks cannot be typed into the door.
}

void KeyDecoder::Settle() {
  const std::string bytes = std::move(pending_);
  pending_.clear();
  if (bytes.empty()) return;
  if (uint8_t(bytes[0]) != kEsc) {
    for (char c : bytes) Ordinary(uint8_t(c));  // bytes that were no UTF-8
    return;
  }
  if (bytes == "\x1b") {
    keys_.push_back("\x1b");
  } else if (bytes == "\x1bO") {
    Extended(AltScanCode('o'));
  } else if (bytes == "\x1b[") {
    keys_.push_back("\x1b");
    Ordinary('[');
  }
  // A longer sequence cut off: no key.
}

void KeyDecoder::Ordinary(uint8_t b) {
  const bool was_cr = last_was_cr_;
  last_was_cr_ = b == '\r';
  if (b == '\n') {
    // A pipe's line end is Enter; a CR LF pair is one Enter.
    if (was_cr) return;
    b = '\r';
  } else if (b == 0x7F) {
    b = 8;  // the terminal's backspace is the PC's
  }
  keys_.push_back(std::string(1, char(b)));
}

}  // namespace gabline
