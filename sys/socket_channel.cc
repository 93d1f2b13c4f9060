/*
 * Runs the caller's line over an inherited socket, leaving the traffic to FdChannel. ComOpen
 * checks that the descriptor is a socket before attaching it.
 */
#include "sys/socket_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sys/door_error.h"
#include "sys/stdio_channel.h"

namespace gabline {
namespace {

constexpr int kCloseFlushMs = 2000;

}  // namespace

SocketChannel::SocketChannel(int fd, const ChannelOptions& options) : FdChannel(options), fd_(fd) {}

SocketChannel::~SocketChannel() { ComClose(); }

int SocketChannel::ComOpen(int, int& irqOrStatus, int, int, int32_t, int flow, int fossil) {
  struct stat st;
  const bool usable = !closed_ && fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISSOCK(st.st_mode);
  if (fossil) irqOrStatus = usable ? kChannelReady : 0;
  if (!usable) return kErrDeviceUnavailable;
  // Opening again while attached succeeds and changes nothing, so a different flow value is
  // ignored.
  if (Attached()) return 0;
  IgnoreSigpipeIfDefault();
  Attach(fd_, fd_, flow);
  return 0;
}

void SocketChannel::ComClose() {
  if (closed_ || !Attached()) return;
  Detach(kCloseFlushMs);
  close(fd_);
  // The system may reuse the number in fd_, so it must not be closed or attached again.
  closed_ = true;
}

}  // namespace gabline
