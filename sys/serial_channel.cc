/*
 * Runs the caller's line over a terminal device, opened by port number or inherited. ComOpen gets
 * the descriptor, sets raw mode, raises the modem lines and only then attaches it to FdChannel;
 * ComClose detaches, restores the mode and closes. An inherited_fd_ below 0 marks a device the
 * door owns, and only such a device is closed here.
 */
#include "sys/serial_channel.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "sys/door_error.h"
#include "sys/stdio_channel.h"

namespace gabline {
namespace {

constexpr int kCloseFlushMs = 2000;

}  // namespace

std::string SerialDevicePath(int port) {
  if (port < 1) return "";
  const std::string name = "GABLINE_COM" + std::to_string(port);
  const char* env = std::getenv(name.c_str());
  if (env != nullptr && *env != '\0') return env;
  return "/dev/ttyS" + std::to_string(port - 1);
}

SerialChannel::SerialChannel(const ChannelOptions& options) : FdChannel(options) {}

SerialChannel::SerialChannel(int inherited_fd, const ChannelOptions& options)
    : FdChannel(options), inherited_fd_(inherited_fd) {}

SerialChannel::~SerialChannel() { ComClose(); }

int SerialChannel::ComOpen(int port, int& irqOrStatus, int, int, int32_t, int flow, int fossil) {
  if (Attached()) {
    if (fossil) irqOrStatus = kChannelReady;
    return 0;
  }
  // Set before anything can fail, so that each error return below leaves the answer at 0.
  if (fossil) irqOrStatus = 0;
  IgnoreSigpipeIfDefault();
  int fd = inherited_fd_;
  if (fd < 0) {
    const std::string path = SerialDevicePath(port);
    // O_NONBLOCK: the open must not wait for carrier detect, and the
    // descriptor is the door's own, so writes may return EAGAIN.
    if (!path.empty()) fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kErrDeviceUnavailable;
  }
  const bool own = inherited_fd_ < 0;
  const RawModeOptions raw{.hardware_flow = own && (flow & kFlowRtsCts) != 0, .keep_hupcl = !own};
  if (!mode_.MakeRaw(fd, raw)) {
    if (own) close(fd);
    return kErrDeviceUnavailable;  // not a terminal, or not one we can set
  }
  RaiseModemLines(fd);
  int bits = 0;
  // Carrier detect is watched only if the line was not set to ignore it and its modem bits can be
  // read; otherwise ModemCarrierDown answers false.
  watch_dcd_ = !mode_.FoundIgnoringCarrier() && ioctl(fd, TIOCMGET, &bits) == 0;
  fd_ = fd;
  Attach(fd, fd, flow);
  if (fossil) irqOrStatus = kChannelReady;
  return 0;
}

void SerialChannel::ComClose() {
  if (fd_ < 0) return;
  // Detach comes first, while the line is still raw and open; restoring or closing earlier would
  // change the line under it.
  Detach(kCloseFlushMs);
  mode_.Restore();
  if (inherited_fd_ < 0) close(fd_);
  fd_ = -1;
}

bool SerialChannel::ModemCarrierDown() {
  if (!watch_dcd_) return false;
  int bits = 0;
  // A failed query counts as carrier still up.
  if (ioctl(fd_, TIOCMGET, &bits) != 0) return false;
  return (bits & TIOCM_CD) == 0;
}

}  // namespace gabline
