// Publishing one message to many nodes: the message is written once and
// given one name per recipient ("PU" + hhmmss + "." + n) with hard links,
// so that every recipient gets the same file, content and stamp, and each
// recipient is woken as soon as its own name exists. Where the file system
// gives no second names to a file, each recipient gets a copy instead.
#pragma once

#include <string>
#include <vector>

#include "nodes/node_session.h"

namespace gabline {

// Publishes `lines` (each ended by CR LF) to each node of `recipients` in
// that order, stamped with the next message stamp (a recipient whose name
// for this second another writer took with a later stamp gets a copy
// stamped after it); returns the nodes it reached. The one temporary file takes
// this node's number as extension, so this node's next session removes one
// that a crash left. A recipient removes only its own name. Failures throw
// DoorError (nothing is left under a temporary name).
std::vector<int> PublishMessage(NodeSession& self, const std::vector<std::string>& lines,
                                const std::vector<int>& recipients);
// The same with the stamp given (NextMessageStamp), which the sender also
// keeps for the record of recent lines.
std::vector<int> PublishMessage(NodeSession& self, const std::vector<std::string>& lines,
                                const std::vector<int>& recipients, int64_t stamp);

}  // namespace gabline
