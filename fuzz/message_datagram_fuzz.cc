// A datagram on a node's message socket, any bytes: either no message, or a
// message whose fields are within their bounds and that its writer writes
// back byte for byte (so a datagram is read exactly one way).
#include "fuzz/fuzz_target.h"
#include "nodes/message_datagram.h"

namespace gabline::fuzz {
namespace {

int MessageDatagramOne(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MessageDatagram message;
  if (!ParseMessageDatagram(bytes, message)) return 0;
  Require(message.sender >= 0 && message.sender <= 99999);
  Require(message.stamp_ns >= 1);
  Require(!message.data.empty());
  Require(FormatMessageDatagram(message) == bytes);
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(message_datagram, gabline::fuzz::MessageDatagramOne)
