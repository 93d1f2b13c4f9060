// A message handed from one copy of the door to another in one datagram
// (sys/message_socket.h) instead of a message file: the sending node, the
// stamp the file would have carried, the kind of message and its lines
// exactly as the file would hold them. Written and parsed here and nowhere
// else.
//
// The bytes: one first line, then the file's bytes.
//
//   GABMSG1 <sender> <stamp> <kind> CR LF
//   <the message's lines, each ended by CR LF>
//
//   sender  the sending node: 0 to 99999 in decimal, no leading zero (0
//           is the sysop's view, which speaks to the room as node 0)
//   stamp   the message's stamp in nanoseconds since 1970: 1 to 19
//           digits, no leading zero, at most INT64_MAX
//   kind    one letter: P public, M private, A action, K node action (or
//           anything else without a header), C companion line, N a line a
//           network bridge published, S the sysop's line to the room
//
// Fields are one blank apart; nothing follows the kind but CR LF. A
// datagram that is not exactly this (another version, a field out of its
// range, no lines) is no message: the recipient drops it. The socket is
// owner-only, so only copies of this account (and root) reach it; the
// checks are for an older or broken copy, never trusted input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nodes/line_shapes.h"

namespace gabline {

struct MessageDatagram {
  int sender = 0;
  int64_t stamp_ns = 0;
  MessageKind kind = MessageKind::kOther;
  std::string data;  // the lines, each ended by CR LF, as the file holds them
  bool operator==(const MessageDatagram&) const = default;
};

// The datagram's bytes.
std::string FormatMessageDatagram(const MessageDatagram& message);
// False, with `message` left as it was, for bytes that are not a datagram
// of this format.
bool ParseMessageDatagram(std::string_view bytes, MessageDatagram& message);

}  // namespace gabline
