#include "nodes/publish_message.h"

#include <algorithm>
#include <cerrno>

#include "nodes/line_text.h"
#include "nodes/message_datagram.h"
#include "nodes/node_files.h"
#include "session/file_failure.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

// The message's one file under its temporary name, removed however the
// publishing ends (its real names keep the file).
class TempMessage {
 public:
  TempMessage(NodeSession& self, const std::string& data, int64_t mtime)
      : self_(self), data_(data), mtime_(mtime) {
    Write();
  }
  ~TempMessage() {
    if (!path_.empty()) self_.door.io.fs->Remove(path_);
  }
  TempMessage(const TempMessage&) = delete;
  TempMessage& operator=(const TempMessage&) = delete;

  const std::string& path() const { return path_; }

  // Writes the file again, once, when its temporary name went before every
  // recipient had its name (removed by hand, or by a cleanup of this node's
  // files). False when it had been written again already.
  bool Rewrite() {
    if (rewritten_) return false;
    rewritten_ = true;
    self_.door.io.fs->Remove(path_);
    path_.clear();
    Write();
    return true;
  }

 private:
  void Write() {
    FileSystem& fs = *self_.door.io.fs;
    const std::string ext = std::to_string(self_.Node());
    // Not synced: a link publishes it whole, and a chat line is not worth a
    // disk flush.
    std::string temp;
    if (int err = fs.WriteTempFile(self_.door.door_dir, data_, mtime_, ext, false, temp);
        err != 0) {
      FileFailure(self_.door, err, kLocMessageWrite, "write",
                  temp.empty() ? self_.Path("~T??????." + ext) : temp);
    }
    path_ = temp;
  }

  NodeSession& self_;
  const std::string& data_;
  int64_t mtime_;
  std::string path_;
  bool rewritten_ = false;
};

enum class Linked { kDone, kCopyNeeded, kLinksRefused };

// Links the message under the first free name of `base` for `node` and wakes
// the node. A name taken by another writer's file stamped as late as ours or
// later asks for a copy stamped after it (`later` is set), so the reader
// shows the two in the order written.
Linked LinkFor(NodeSession& self, TempMessage& temp, const std::string& base, int64_t mtime,
               const std::string& node, int64_t& later) {
  FileSystem& fs = *self.door.io.fs;
  for (int attempt = 0;;) {
    const std::string name = ClashBase(base, attempt);
    if (name.empty()) throw DoorError(kErrFileExists, kLocMessageWrite, "no free message name");
    const std::string path = self.Path(name + "." + node);
    const int err = fs.LinkNew(temp.path(), path);
    if (err == 0) {
      WakeRecipient(self, node, name + "." + node);
      return Linked::kDone;
    }
    if (LinksRefused(err)) return Linked::kLinksRefused;
    if (err == ENOENT && temp.Rewrite()) continue;
    if (err != EEXIST) FileFailure(self.door, err, kLocMessageWrite, "write", path);
    FileInfo info;
    if (fs.Stat(path, info) == 0 && info.exists && info.mtime_ns >= mtime) {
      later = info.mtime_ns + 1;
      return Linked::kCopyNeeded;
    }
    ++attempt;
  }
}

DatagramSender& SenderOf(Door& door) {
  if (door.io.datagrams != nullptr) return *door.io.datagrams;
  if (!door.sender) door.sender = std::make_unique<MessageSender>();
  return *door.sender;
}

}  // namespace

std::vector<int> PublishMessageFiles(NodeSession& self, const std::string& data,
                                     const std::vector<int>& recipients, int64_t mtime) {
  std::vector<int> reached;
  if (recipients.empty()) return reached;
  const std::string base = MessageBase(self.door.io.clock->Now());
  TempMessage temp(self, data, mtime);
  bool links = true;
  for (int k : recipients) {
    const std::string node = std::to_string(k);
    int64_t later = mtime;
    Linked linked = links ? LinkFor(self, temp, base, mtime, node, later) : Linked::kLinksRefused;
    if (linked == Linked::kLinksRefused) links = false;
    // A copy: where links are refused, or stamped after a newer file that
    // holds this second's name. A copy whose temporary file the recipient's
    // new session removed means the recipient left.
    if (linked != Linked::kDone && !PublishMessageCopy(self, node, data, base, later)) continue;
    reached.push_back(k);
  }
  return reached;
}

MessageHandOver::MessageHandOver(NodeSession& self, const std::string& data, int64_t stamp,
                                 MessageKind kind)
    : self_(self), datagram_(FormatMessageDatagram({self.Node(), stamp, kind, data})) {
  batch_.reserve(kBatch);
}

void MessageHandOver::Add(int node) {
  batch_.push_back(DatagramSend{node, datagram_, 0});
  if (batch_.size() >= kBatch) Send();
}

void MessageHandOver::Send() {
  if (batch_.empty()) return;
  SenderOf(self_.door).Send(self_.door.door_dir, batch_);
  for (const DatagramSend& s : batch_)
    if (s.err != 0) missed_.push_back(s.node);
  batch_.clear();
}

std::vector<int> MessageHandOver::Finish() {
  Send();
  return std::move(missed_);
}

std::vector<int> HandOver(NodeSession& self, const std::string& data, const std::vector<int>& nodes,
                          int64_t stamp, MessageKind kind) {
  MessageHandOver hand(self, data, stamp, kind);
  for (int k : nodes) hand.Add(k);
  return hand.Finish();
}

std::vector<int> PublishMessage(NodeSession& self, const std::vector<std::string>& lines,
                                const std::vector<int>& recipients, MessageKind kind) {
  return PublishMessage(self, lines, recipients, NextMessageStamp(self), kind);
}

std::vector<int> PublishMessage(NodeSession& self, const std::vector<std::string>& lines,
                                const std::vector<int>& recipients, int64_t mtime,
                                MessageKind kind) {
  if (recipients.empty()) return {};
  const std::string data = JoinCrLf(lines);
  self.last_message_mtime_ns = std::max(self.last_message_mtime_ns, mtime);
  const std::vector<int> by_file = HandOver(self, data, recipients, mtime, kind);
  if (by_file.empty()) return recipients;
  const std::vector<int> filed = PublishMessageFiles(self, data, by_file, mtime);
  // In the order of the recipients: those handed the datagram, and those
  // whose file was published.
  std::vector<int> reached;
  size_t missed = 0, got = 0;
  for (int k : recipients) {
    if (missed < by_file.size() && by_file[missed] == k) {
      ++missed;
      if (got < filed.size() && filed[got] == k) {
        ++got;
        reached.push_back(k);
      }
      continue;
    }
    reached.push_back(k);
  }
  return reached;
}

}  // namespace gabline
