#include "sys/irc_stream.h"

namespace gabline {

void IrcStream::SendLine(const std::string& line) {
  out_ += line;
  out_ += "\r\n";
}

Status IrcStream::Closed() { return Status::Failure("the server closed the connection"); }

Status IrcStream::Flush() {
  while (out_sent_ < out_.size()) {
    size_t n = 0;
    if (Status written = RawWrite(out_.data() + out_sent_, out_.size() - out_sent_, n);
        !written.ok()) {
      return written;
    }
    if (n == 0) break;
    out_sent_ += n;
  }
  // Keep the queue small: drop what is written once it is most of it.
  if (out_sent_ == out_.size()) {
    out_.clear();
    out_sent_ = 0;
  } else if (out_sent_ > 4096 && out_sent_ * 2 > out_.size()) {
    out_.erase(0, out_sent_);
    out_sent_ = 0;
  }
  return Status();
}

Status IrcStream::Receive(std::vector<std::string>& lines) {
  char buf[4096];
  // A bounded number of reads per call, so a server that floods cannot
  // keep the bridge from its local work.
  for (int i = 0; i < 64; ++i) {
    size_t n = 0;
    if (Status read = RawRead(buf, sizeof buf, n); !read.ok()) return read;
    if (n == 0) break;
    in_.Add(std::string_view(buf, n), lines);
  }
  return Status();
}

void IrcStream::ResetStream() {
  out_.clear();
  out_sent_ = 0;
  in_ = IrcLineBuffer{};
}

}  // namespace gabline
