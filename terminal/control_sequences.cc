/*
 * Separates typed keys from escape sequences, one byte at a time. Feed moves a small state machine
 * along and keeps the unfinished sequence in begun_; a finished one is thrown away, while a broken
 * or late one goes through GiveUp into keys_, where PopKey finds it. Outside kText, begun_ holds
 * at least the ESC, which Tick and DeadlineMs rely on.
 */
#include "terminal/control_sequences.h"

namespace gabline {
namespace {

constexpr char kEsc = '\x1b';

bool Within(char c, int low, int high) {
  const int b = static_cast<unsigned char>(c);
  return b >= low && b <= high;
}
bool Parameter(char c) { return Within(c, 0x30, 0x3F); }
bool Intermediate(char c) { return Within(c, 0x20, 0x2F); }
bool Final(char c) { return Within(c, 0x40, 0x7E); }

}  // namespace

// Reading only moves next_; the string is cleared with its last key, which is what turns HasKey
// false.
char ControlSequenceFilter::PopKey() {
  const char key = keys_[next_++];
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  return key;
}

void ControlSequenceFilter::Clear() {
  state_ = State::kText;
  begun_.clear();
  keys_.clear();
  next_ = 0;
}

void ControlSequenceFilter::GiveUp() {
  // The ESC goes, as a lone ESC always did; what followed it was typed.
  keys_.append(begun_, 1);
  begun_.clear();
  state_ = State::kText;
}

void ControlSequenceFilter::Tick(int64_t now_ms) {
  if (!begun_.empty() && now_ms - started_ms_ >= kTimeoutMs) GiveUp();
}

void ControlSequenceFilter::Text(char byte, int64_t now_ms) {
  if (byte != kEsc) {
    keys_.push_back(byte);
    return;
  }
  state_ = State::kEsc;
  begun_.assign(1, kEsc);
  started_ms_ = now_ms;
}

void ControlSequenceFilter::Feed(char byte, int64_t now_ms) {
  // Expiry comes first, so a late byte cannot finish an old sequence: ESC [ 1 at 2000 ms, then
  // "0A" at 2150, types "[10A".
  Tick(now_ms);
  if (state_ == State::kText) {
    Text(byte, now_ms);
    return;
  }
  bool goes_on = false;  // the byte belongs to the sequence
  bool ends = false;     // and finishes it
  switch (state_) {
    case State::kEsc:
      if (byte == '[') {
        state_ = State::kCsi;
        goes_on = true;
      } else if (byte == 'O') {
        state_ = State::kSs3;
        goes_on = true;
      }
      break;
    case State::kCsi:
      if (Parameter(byte)) {
        goes_on = true;
      } else if (Intermediate(byte)) {
        state_ = State::kCsiIntermediate;
        goes_on = true;
      } else {
        goes_on = ends = Final(byte);
      }
      break;
    case State::kCsiIntermediate:
      if (Intermediate(byte)) {
        goes_on = true;
      } else {
        goes_on = ends = Final(byte);
      }
      break;
    case State::kSs3:
      goes_on = ends = Within(byte, 0x20, 0x7E);
      break;
    case State::kText:
      break;
  }
  if (ends) {
    // A whole key (or answer): nothing of it is typed.
    begun_.clear();
    state_ = State::kText;
    return;
  }
  // The limit counts the ESC. A final byte has already returned above, so it may still end a
  // sequence of 32 kept bytes.
  if (goes_on && begun_.size() < kMaxLength) {
    begun_.push_back(byte);
    return;
  }
  // The breaking byte is looked at afresh and may itself be an ESC: ESC [ 1 ESC [ B types "[1" and
  // drops the rest.
  GiveUp();
  Text(byte, now_ms);
}

}  // namespace gabline
