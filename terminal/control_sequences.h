// The control sequences a caller's terminal sends for its cursor, editing
// and function keys, and for its answers to the door's own queries (a cursor
// position report that comes late): recognised by the standard grammar
// (ECMA-48) and dropped whole, so that Up never acts as the "[" and "A"
// inside it. The editor has no cursor movement, so no such key means
// anything to the door.
//
// CSI is ESC [ followed by parameter bytes 30-3F, intermediate bytes 20-2F
// and one final byte 40-7E (ESC [ A, ESC [ 6 ~, ESC [ 1 ; 5 C, SyncTERM's End
// ESC [ K, ESC [ 23 ; 14 R); SS3 is ESC O followed by one byte 20-7E (ESC O
// P). A lone ESC is dropped, as the door always did with the caller's ESC.
// ESC followed by anything that cannot go on as such a sequence, or that has
// not finished one within kTimeoutMs of the ESC, is dropped too, and the
// bytes after it count as typed. A sequence longer than kMaxLength is no key
// of any terminal: it ends there the same way, so hostile input never grows
// what is kept.
#pragma once

#include <cstdint>
#include <string>

namespace gabline {

class ControlSequenceFilter {
 public:
  static constexpr int64_t kTimeoutMs = 100;
  static constexpr size_t kMaxLength = 32;

  // Takes one byte the caller sent, read at `now_ms` (monotonic
  // milliseconds). A sequence may be split over many calls.
  void Feed(char byte, int64_t now_ms);
  // Lets the timer run: a sequence begun kTimeoutMs or more before `now_ms`
  // and still unfinished is given up.
  void Tick(int64_t now_ms);
  // The monotonic time at which Tick has work, or -1.
  int64_t DeadlineMs() const { return begun_.empty() ? -1 : started_ms_ + kTimeoutMs; }

  bool HasKey() const { return !keys_.empty(); }
  // The next key the caller typed; only when HasKey().
  char PopKey();
  // Forgets every key and anything begun (the caller's input was discarded).
  void Clear();

 private:
  enum class State { kText, kEsc, kCsi, kCsiIntermediate, kSs3 };
  void Text(char byte, int64_t now_ms);
  void GiveUp();

  State state_ = State::kText;
  std::string begun_;  // the sequence so far, from its ESC
  int64_t started_ms_ = 0;
  std::string keys_;  // typed keys ready to be read
  size_t next_ = 0;   // the first unread one in keys_
};

}  // namespace gabline
