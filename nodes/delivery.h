// Saying a line to the room: the fan-out of a message to every present node
// (from 1 to 100) that has not locked the sender out, one stamp for all of
// its recipients (by datagram or by file, nodes/publish_message.h), a
// message to one node, and the record of recent lines (RECENT.DAT) for what
// is said to everybody. The record is kept only when the sysop set RecentLines in
// GABLINE.INI; otherwise nothing is read or written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/line_shapes.h"
#include "nodes/node_session.h"
#include "nodes/recent_record.h"

namespace gabline {

// Sends `lines` to every present node from 1 to 100 other than this one
// that has not locked this node out, and keeps them for late joiners.
// `kind` is what they are (a public message, or a line a bridge brings
// from its network).
void DeliverPublic(NodeSession& self, const std::vector<std::string>& lines,
                   MessageKind kind = MessageKind::kPublic);

// Sends `lines` to every present node from 1 to 100 other than this one
// that has not locked this node out, as a notice: not a line said in the
// room, so never kept for late joiners (the bridge's notices of the
// channel and its link).
void DeliverNotice(NodeSession& self, const std::vector<std::string>& lines);

// Sends the one `line` (a companion line) to every present node from 1 to
// 100 that has not locked this node out, this node included.
void DeliverLine(NodeSession& self, const std::string& line);

// DeliverLine for an action said to everybody, which is also kept for late
// joiners (a companion line is not).
void DeliverAction(NodeSession& self, const std::string& line);

// Sends `lines` of `kind` to the one node `node` (as typed: a node number
// NamesANode accepts), whose presence and lockouts the caller tested:
// handed over by datagram where it takes them, else in its message file.
void DeliverTo(NodeSession& self, const std::string& node, const std::vector<std::string>& lines,
               MessageKind kind);

// The sysop's `line` (a SysopLine, said from the sysop's view as node 0) to
// every present node from 1 to 100, lockouts or not (a lockout is one
// caller's refusal of another), kept for late joiners as a public line is.
void DeliverSysopLine(NodeSession& self, const std::string& line);

// The place of the record for this door.
RecentPlace RecentPlaceOf(Door& door);

// Keeps a line said to everybody (its message files written and their
// recipients nudged) in the record, stamped `stamp_ns`. An entry that
// cannot be added is left out and counted; the sysop's log says so once
// a session. Never throws, never waits more than the lock's 50 ms.
void KeepSaid(NodeSession& self, int64_t stamp_ns, const std::vector<std::string>& lines);

}  // namespace gabline
