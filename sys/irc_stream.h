// What the plain and the TLS connection share: the queue of bytes to send,
// the cutting of received bytes into lines, and the non-blocking loops
// around a back end's own read and write.
#pragma once

#include <sys/types.h>

#include <string>

#include "sys/irc_connection.h"
#include "sys/irc_line_buffer.h"

namespace gabline {

class IrcStream : public IrcConnection {
 public:
  void SendLine(const std::string& line) override;
  bool Flush(std::string& problem) override;
  size_t Unsent() const override { return out_.size() - out_sent_; }
  bool Receive(std::vector<std::string>& lines, std::string& problem) override;

 protected:
  // What a back end's read and write return: bytes moved (> 0), or one of
  // these.
  static constexpr ssize_t kAgain = -1;   // nothing now, try after poll
  static constexpr ssize_t kClosed = -2;  // the server closed the link
  static constexpr ssize_t kFailed = -3;  // the link failed; see `problem`
  virtual ssize_t RawRead(char* buf, size_t size, std::string& problem) = 0;
  virtual ssize_t RawWrite(const char* buf, size_t size, std::string& problem) = 0;
  // Forgets what was queued and half-read (a new connection starts clean).
  void ResetStream();

 private:
  std::string out_;
  size_t out_sent_ = 0;
  IrcLineBuffer in_;
};

}  // namespace gabline
