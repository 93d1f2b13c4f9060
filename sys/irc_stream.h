// What the plain and the TLS connection share: the queue of bytes to send,
// the cutting of received bytes into lines, and the non-blocking loops
// around a back end's own read and write.
#pragma once

#include <cstddef>
#include <string>

#include "sys/irc_connection.h"
#include "sys/irc_line_buffer.h"

namespace gabline {

class IrcStream : public IrcConnection {
 public:
  void SendLine(const std::string& line) override;
  Status Flush() override;
  size_t Unsent() const override { return out_.size() - out_sent_; }
  Status Receive(std::vector<std::string>& lines) override;

 protected:
  // A back end's own read and write, never blocking: the bytes moved go to
  // `moved` (0: nothing now, try after poll). A failure ends the link: it
  // failed, or the server closed it (Closed()).
  virtual Status RawRead(char* buf, size_t size, size_t& moved) = 0;
  virtual Status RawWrite(const char* buf, size_t size, size_t& moved) = 0;
  // The failure of a link the server closed.
  static Status Closed();
  // Forgets what was queued and half-read (a new connection starts clean).
  void ResetStream();

 private:
  std::string out_;
  size_t out_sent_ = 0;
  IrcLineBuffer in_;
};

}  // namespace gabline
