// One place that makes the caller channel the start-up chose: the BBS's
// standard I/O, COM n, a serial line or socket the BBS passed by
// descriptor, or none (local mode); with the telnet and UTF-8 settings.
#pragma once

#include <memory>

#include "sys/caller_channel.h"

namespace gabline {

enum class ChannelKind {
  kNone,        // local mode: no line
  kStdio,       // descriptors 0 and 1 ("/FD")
  kSerialPort,  // COM n, the port given to ComOpen
  kSerialFd,    // a serial line the BBS opened (DOOR32.SYS comm type 1)
  kSocket,      // a socket the BBS passed (DOOR32.SYS comm type 2)
};

struct ChannelChoice {
  ChannelKind kind = ChannelKind::kNone;
  int fd = -1;          // kSerialFd, kSocket: the inherited descriptor
  bool telnet = false;  // strip telnet commands, double 0xFF out
  bool utf8 = false;    // send CP437 glyphs as UTF-8
};

// The channel for `choice`, not yet opened (DoorStart calls ComOpen).
std::unique_ptr<CallerChannel> MakeChannel(const ChannelChoice& choice);

}  // namespace gabline
