// The caller on the BBS's standard input and output ("/FD"): how nearly
// every Linux BBS runs a door, usually on a pseudo terminal. The terminal is
// taken as the BBS hands it (cooked, echo on) and put in raw mode, so the
// caller sees every key once, CR arrives as CR and Ctrl-C is a key; the
// settings found are put back when the line is closed.
#pragma once

#include "sys/fd_channel.h"
#include "sys/tty_mode.h"

namespace gabline {

class StdioChannel : public FdChannel {
 public:
  // Descriptors other than 0 and 1 are for tests.
  explicit StdioChannel(const ChannelOptions& options = {}, int in_fd = 0, int out_fd = 1);
  ~StdioChannel() override;

  // The "driver answer" (fossil 1) is 6484 when the input descriptor is
  // open for reading and the output one for writing, 0 otherwise. Always
  // returns 0: nothing here is a device that can be missing.
  int ComOpen(int port, int& irqOrStatus, int dataBits, int parity, int32_t speed, int flow,
              int fossil) override;
  // Sends what flow control lets through, puts the terminal settings back.
  // The descriptors stay open: they are the BBS's.
  void ComClose() override;

 private:
  int in_fd_;
  int out_fd_;
  TtyMode in_mode_;
  TtyMode out_mode_;
};

// True when `fd` is open with the access `want` (O_RDONLY or O_WRONLY;
// O_RDWR satisfies either).
bool DescriptorOpenFor(int fd, int want);

// Raises DTR and RTS on a terminal that has modem lines (a pty has none:
// nothing happens). Never lowers anything.
void RaiseModemLines(int fd);

// Closing channels after the peer closed must not kill the door: ignores
// SIGPIPE when nobody chose what it does.
void IgnoreSigpipeIfDefault();

}  // namespace gabline
