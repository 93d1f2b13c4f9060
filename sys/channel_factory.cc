/*
 * Maps a ChannelChoice to a new channel object that the caller owns. The telnet and UTF-8 flags go
 * to each real line; NullChannel takes none.
 */
#include "sys/channel_factory.h"

#include "sys/serial_channel.h"
#include "sys/socket_channel.h"
#include "sys/stdio_channel.h"

namespace gabline {

std::unique_ptr<CallerChannel> MakeChannel(const ChannelChoice& choice) {
  const ChannelOptions options{.telnet = choice.telnet, .utf8 = choice.utf8};
  switch (choice.kind) {
    case ChannelKind::kStdio:
      return std::make_unique<StdioChannel>(options);
    case ChannelKind::kSerialPort:
      return std::make_unique<SerialChannel>(options);
    case ChannelKind::kSerialFd:
      return std::make_unique<SerialChannel>(choice.fd, options);
    case ChannelKind::kSocket:
      return std::make_unique<SocketChannel>(choice.fd, options);
    // Leaves the switch for the NullChannel below, which also serves a value outside the enum.
    case ChannelKind::kNone:
      break;
  }
  return std::make_unique<NullChannel>();
}

}  // namespace gabline
