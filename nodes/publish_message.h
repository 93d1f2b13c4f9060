// Publishing one message to many nodes. A recipient that is a copy of this
// door with a message socket (sys/message_socket.h) is handed the whole
// message in one datagram (nodes/message_datagram.h), all of them in one
// batch, first recipients first, and gets no file. Every other recipient,
// and every one the datagram could not reach (no socket, a full queue, no
// buffer, refused, not this account's, too long), gets the message file:
// written once and given one name per recipient ("PU" + hhmmss + "." + n)
// with hard links, so that every recipient gets the same file, content and
// stamp, and each is woken as soon as its own name exists. Where the file
// system gives no second names to a file, each gets a copy instead. No
// recipient gets both.
#pragma once

#include <string>
#include <vector>

#include "nodes/line_shapes.h"
#include "nodes/node_session.h"

namespace gabline {

// Publishes `lines` (each ended by CR LF) of `kind` to each node of
// `recipients` in that order, stamped with the next message stamp (a
// recipient whose name for this second another writer took with a later
// stamp gets a copy stamped after it); returns the nodes it reached, in
// that order. The one temporary file takes this node's number as
// extension, so this node's next session removes one that a crash left. A
// recipient removes only its own name. Failures throw DoorError (nothing
// is left under a temporary name).
std::vector<int> PublishMessage(NodeSession& self, const std::vector<std::string>& lines,
                                const std::vector<int>& recipients,
                                MessageKind kind = MessageKind::kPublic);
// The same with the stamp given (NextMessageStamp), which the sender also
// keeps for the record of recent lines.
std::vector<int> PublishMessage(NodeSession& self, const std::vector<std::string>& lines,
                                const std::vector<int>& recipients, int64_t stamp,
                                MessageKind kind = MessageKind::kPublic);

// A message handed over by datagram to recipients as a fan-out finds them:
// the datagram is made once, and every kBatch recipients go out in one
// batch, so the first ones need not wait for the last ones' tests.
class MessageHandOver {
 public:
  static constexpr size_t kBatch = 8;
  // `data`: the message's lines, each ended by CR LF.
  MessageHandOver(NodeSession& self, const std::string& data, int64_t stamp, MessageKind kind);
  // Hands the message to `node` (with the batch it completes).
  void Add(int node);
  // Sends what is left; the nodes it did not reach, in order, for their
  // files.
  std::vector<int> Finish();

 private:
  void Send();
  NodeSession& self_;
  std::string datagram_;
  std::vector<DatagramSend> batch_;
  std::vector<int> missed_;
};

// MessageHandOver for `nodes` at once.
std::vector<int> HandOver(NodeSession& self, const std::string& data, const std::vector<int>& nodes,
                          int64_t stamp, MessageKind kind);

// Publishes the message file holding `data` (its lines, each ended by CR
// LF), stamped `stamp`, to each of `nodes` (those the datagram did not
// reach); returns the nodes it reached.
std::vector<int> PublishMessageFiles(NodeSession& self, const std::string& data,
                                     const std::vector<int>& nodes, int64_t stamp);

}  // namespace gabline
