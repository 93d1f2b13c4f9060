#include "nodes/delivery.h"

#include <cstring>
#include <exception>

#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/publish_message.h"
#include "session/sysop_log.h"

namespace gabline {
namespace {

// Who gets a line delivered to many nodes: the others, or everybody, whom
// the sender's lockouts keep out; the sysop's line reaches the whole room.
enum class Recipients { kOthers, kEverybody, kWholeRoom };

// Sends the lines to every recipient, all with one stamp, which it
// returns.
int64_t Deliver(NodeSession& self, const std::vector<std::string>& lines, Recipients who,
                MessageKind kind) {
  NodeDirectory dir(self, NodeDirectory::Refresh::kAfterwards);
  const int sender = self.Node();
  const int64_t stamp = NextMessageStamp(self);
  const std::string data = JoinCrLf(lines);
  // Each recipient is handed the message as soon as its tests are made
  // (in small batches); files for those it did not reach come after.
  MessageHandOver hand(self, data, stamp, kind);
  for (int k = 1; k <= kScanNodes; ++k) {
    if (who == Recipients::kOthers && k == sender) continue;
    if (!dir.IsPresent(k)) continue;
    if (who != Recipients::kWholeRoom && dir.HasLockedOut(k, sender)) continue;
    hand.Add(k);
  }
  PublishMessageFiles(self, data, hand.Finish(), stamp);
  // What the lookups left for later: out of the recipients' way.
  dir.RefreshAfterwards();
  return stamp;
}

bool RecentOn(const NodeSession& self) { return self.door.sysop.RecentLines > 0; }

void LogLeftOut(NodeSession& self, const Status& why) {
  ++self.recent_kept.left_out;
  if (self.recent_kept.left_out_logged) return;
  self.recent_kept.left_out_logged = true;
  SysopLog(self.door, "Recent lines: a line was left out of " + std::string(kRecentRecordName) +
                          " (" + why.text() + "); further ones this session are only counted");
}

}  // namespace

void DeliverPublic(NodeSession& self, const std::vector<std::string>& lines, MessageKind kind) {
  // Kept for late joiners once every recipient has it.
  KeepSaid(self, Deliver(self, lines, Recipients::kOthers, kind), lines);
}

void DeliverNotice(NodeSession& self, const std::vector<std::string>& lines) {
  // A bridge's notice of its network, as its network's lines are.
  Deliver(self, lines, Recipients::kOthers, MessageKind::kFromNetwork);
}

void DeliverLine(NodeSession& self, const std::string& line) {
  Deliver(self, {line}, Recipients::kEverybody, MessageKind::kCompanion);
}

void DeliverAction(NodeSession& self, const std::string& line) {
  KeepSaid(self, Deliver(self, {line}, Recipients::kEverybody, MessageKind::kAction), {line});
}

void DeliverTo(NodeSession& self, const std::string& node, const std::vector<std::string>& lines,
               MessageKind kind) {
  const int64_t stamp = NextMessageStamp(self);
  // As today where the datagram cannot go: the node's own file.
  if (NamesANode(node) && node.size() <= 5 &&
      HandOver(self, JoinCrLf(lines), {std::stoi(node)}, stamp, kind).empty())
    return;
  WriteMessageFile(self, node, lines, stamp);
}

void DeliverSysopLine(NodeSession& self, const std::string& line) {
  KeepSaid(self, Deliver(self, {line}, Recipients::kWholeRoom, MessageKind::kSysop), {line});
}

RecentPlace RecentPlaceOf(Door& door) {
  return RecentPlace{*door.io.fs, door.io.locks ? *door.io.locks : DefaultFileLocks(),
                     *door.io.clock, door.door_dir};
}

void KeepSaid(NodeSession& self, int64_t stamp_ns, const std::vector<std::string>& lines) {
  if (!RecentOn(self)) return;
  RecentEntry entry{stamp_ns, self.Node(), lines};
  try {
    RecentWrite done = RecentWrite::kAppended;
    const Status kept =
        AppendRecent(RecentPlaceOf(self.door), entry, std::to_string(self.Node()), done);
    if (!kept.ok()) {
      LogLeftOut(self, kept);
    } else if ((done == RecentWrite::kHealed || done == RecentWrite::kReplaced) &&
               !self.recent_kept.healed_logged) {
      self.recent_kept.healed_logged = true;
      SysopLog(self.door, std::string("Recent lines: ") + kRecentRecordName +
                              (done == RecentWrite::kHealed
                                   ? " held lines that belong to no entry; it was written anew "
                                     "without them"
                                   : " was no plain file (a link or a FIFO); it was not read, "
                                     "and a new record took its name"));
    }
  } catch (const std::exception&) {
    // The line has reached everybody; a record that fails costs only itself.
    ++self.recent_kept.left_out;
  }
}

}  // namespace gabline
