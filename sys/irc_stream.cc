#include "sys/irc_stream.h"

namespace gabline {

void IrcStream::SendLine(const std::string& line) {
  out_ += line;
  out_ += "\r\n";
}

bool IrcStream::Flush(std::string& problem) {
  while (out_sent_ < out_.size()) {
    ssize_t n = RawWrite(out_.data() + out_sent_, out_.size() - out_sent_, problem);
    if (n == kAgain) break;
    if (n == kClosed) {
      problem = "the server closed the connection";
      return false;
    }
    if (n < 0) return false;
    out_sent_ += size_t(n);
  }
  // Keep the queue small: drop what is written once it is most of it.
  if (out_sent_ == out_.size()) {
    out_.clear();
    out_sent_ = 0;
  } else if (out_sent_ > 4096 && out_sent_ * 2 > out_.size()) {
    out_.erase(0, out_sent_);
    out_sent_ = 0;
  }
  return true;
}

bool IrcStream::Receive(std::vector<std::string>& lines, std::string& problem) {
  char buf[4096];
  // A bounded number of reads per call, so a server that floods cannot
  // keep the bridge from its local work.
  for (int i = 0; i < 64; ++i) {
    ssize_t n = RawRead(buf, sizeof buf, problem);
    if (n == kAgain) return true;
    if (n == kClosed) {
      problem = "the server closed the connection";
      return false;
    }
    if (n < 0) return false;
    in_.Add(std::string_view(buf, size_t(n)), lines);
  }
  return true;
}

void IrcStream::ResetStream() {
  out_.clear();
  out_sent_ = 0;
  in_ = IrcLineBuffer{};
}

}  // namespace gabline
