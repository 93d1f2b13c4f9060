// The caller on a serial line through termios: COM n as a device the door
// opens itself (/dev/ttyS(n-1), or the device the environment variable
// GABLINE_COM<n> names), or a serial line the BBS already opened and passed
// by descriptor. Opening raises DTR and RTS and leaves speed, data bits and
// parity as found; closing puts the settings back and never hangs up.
#pragma once

#include <string>

#include "sys/fd_channel.h"
#include "sys/tty_mode.h"

namespace gabline {

// The device of COM `port`: $GABLINE_COM<port> when set and not empty,
// else /dev/ttyS(port-1); "" for a port below 1.
std::string SerialDevicePath(int port);

class SerialChannel : public FdChannel {
 public:
  // COM n: the device is opened by ComOpen.
  explicit SerialChannel(const ChannelOptions& options = {});
  // A line the BBS opened: descriptor `fd`, kept open on close.
  SerialChannel(int inherited_fd, const ChannelOptions& options);
  ~SerialChannel() override;

  // Opens COM `port` (or takes the inherited descriptor). Returns 68
  // ("Device unavailable") when the device cannot be opened or is no
  // terminal; with fossil 1 the answer is 6484 on success, 0 otherwise.
  // Flow 3 turns on RTS/CTS (devices the door opens) and XON/XOFF.
  int ComOpen(int port, int& irqOrStatus, int dataBits, int parity, int32_t speed, int flow,
              int fossil) override;
  // Puts the settings back (with HUPCL off, so the line stays up) and
  // closes the device the door opened.
  void ComClose() override;
  // A device the door opened can be closed and opened again (the idle port
  // refresh); an inherited descriptor cannot.
  bool CanReopen() const override { return inherited_fd_ < 0; }

 protected:
  bool ModemCarrierDown() override;

 private:
  int inherited_fd_ = -1;
  int fd_ = -1;
  bool watch_dcd_ = false;  // the line uses modem control: carrier detect counts
  TtyMode mode_;
};

}  // namespace gabline
