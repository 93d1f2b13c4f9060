// Turns the bytes a terminal sends for the keyboard into the door's keys:
// one character for an ordinary key, character 0 and the PC scan code for an
// extended key (F1-F10 59-68, HOME 71, up 72, PgUp 73, left 75, right 77,
// END 79, down 80, PgDn 81, INS 82, DEL 83, ALT-letters and ALT-digits).
// Escape sequences are the xterm's (and the common rxvt and Linux console
// forms); a lone ESC becomes key 27 once no further byte has come for
// kEscapeTimeoutMs, timed on the clock the caller passes in.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace gabline {

class KeyDecoder {
 public:
  static constexpr int64_t kEscapeTimeoutMs = 50;

  // Takes bytes read at time `now_ms` (monotonic milliseconds). A sequence
  // may be split over several calls.
  void Feed(std::string_view bytes, int64_t now_ms);
  // Lets the escape timer run: a sequence begun more than the timeout ago
  // and still incomplete is settled (a lone ESC becomes key 27).
  void Tick(int64_t now_ms);
  // Settles whatever is pending at once (the input has ended).
  void Flush();
  // Milliseconds from `now_ms` until Tick() has work, or -1.
  int NextDeadlineMs(int64_t now_ms) const;

  bool HasKey() const { return !keys_.empty(); }
  // The next key, or "" when none is decoded.
  std::string PopKey();
  // Discards every decoded key and anything pending.
  void Clear();

 private:
  void Byte(uint8_t b);
  void Settle();
  void FinishSequence();
  void FinishUtf8();
  void Ordinary(uint8_t b);
  void Extended(int scan) { keys_.push_back(std::string{'\0', char(scan)}); }

  std::deque<std::string> keys_;
  std::string pending_;  // an escape sequence or UTF-8 character begun
  int64_t last_byte_ms_ = 0;
  bool last_was_cr_ = false;
};

// The scan code the PC keyboard gives for ALT and `c` (a letter of either
// case or a digit), or 0.
int AltScanCode(char c);

}  // namespace gabline
