/*
 * Filters each read in one pass, keeping the hold and the last CR between reads.
 */
#include "terminal/input_folding.h"

namespace gabline {

void InputFolding::SetXonXoff(bool on) {
  xon_xoff_ = on;
  // XON would no longer release it.
  if (!on) held_ = false;
}

void InputFolding::Feed(std::string_view bytes, std::string& keys) {
  for (char c : bytes) {
    if (xon_xoff_ && (c == kXon || c == kXoff)) {
      held_ = c == kXoff;
      continue;
    }
    if (after_cr_ && (c == '\n' || c == '\0')) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    keys.push_back(c);
  }
}

}  // namespace gabline
