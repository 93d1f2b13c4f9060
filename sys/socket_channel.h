// The caller on a socket the BBS passed by descriptor (DOOR32.SYS comm
// type 2). Carrier loss is the socket closing (end of file, a reset, a
// failed send). Closing the line closes the door's copy of the descriptor
// and never shuts the connection down: the BBS may still use it.
#pragma once

#include "sys/fd_channel.h"

namespace gabline {

class SocketChannel : public FdChannel {
 public:
  SocketChannel(int fd, const ChannelOptions& options = {});
  ~SocketChannel() override;

  // The answer (fossil 1) is 6484 when the descriptor is an open socket, 0
  // otherwise; returns 68 ("Device unavailable") in that case. A socket
  // once closed cannot be opened again.
  int ComOpen(int port, int& irqOrStatus, int dataBits, int parity, int32_t speed, int flow,
              int fossil) override;
  void ComClose() override;

 private:
  int fd_;
  bool closed_ = false;
};

}  // namespace gabline
