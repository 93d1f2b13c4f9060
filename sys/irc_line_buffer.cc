/*
 * Cuts received bytes into lines, holding an unfinished tail until a later call completes it.
 */
#include "sys/irc_line_buffer.h"

namespace gabline {

void IrcLineBuffer::Add(std::string_view bytes, std::vector<std::string>& lines) {
  for (char c : bytes) {
    if (c == '\n' || c == '\r') {
      // The LF of a CR LF finds nothing held, so the pair yields one line; blank lines vanish.
      if (!partial_.empty()) lines.push_back(std::move(partial_));
      partial_.clear();
      discarding_ = false;
      continue;
    }
    if (discarding_) continue;
    partial_ += c;
    if (partial_.size() >= kMaxLine) {
      lines.push_back(std::move(partial_));
      partial_.clear();
      discarding_ = true;
    }
  }
}

}  // namespace gabline
