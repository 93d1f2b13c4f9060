#include "nodes/message_intake.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "nodes/line_text.h"
#include "nodes/message_datagram.h"
#include "nodes/node_files.h"
#include "nodes/shown_text.h"
#include "session/sysop_log.h"
#include "sys/dir_watch.h"

namespace gabline {
namespace {

// The problem a guarded read (ReadNodeFile) answered with `err`; success for
// errors that say nothing about the file's kind.
Status ProblemOfReadError(int err) {
  switch (err) {
    case ELOOP:
      return Status::Failure("a symbolic link", err);
    case EFBIG:
      return Status::Failure("larger than 64 KB", err);
    case EISDIR:
      return Status::Failure("a directory", err);
    case kErrNotRegularFile:
      return Status::Failure("not a plain file", err);
    default:
      return Status();
  }
}

// True when the empty file `name` changed so recently that its writer may
// still be at work: it is noted for a later look instead of being taken.
bool StillBeingWritten(NodeSession& self, const std::string& name) {
  FileInfo info;
  if (self.door.io.fs->Stat(self.Path(name), info) != 0 || !info.exists) return false;
  const int64_t age = FileClockNs() - info.mtime_ns;
  if (age >= kUnwrittenFreshNs || age <= -kUnwrittenFreshNs) return false;
  UnwrittenFiles& later = self.unwritten;
  if (std::find(later.names.begin(), later.names.end(), name) == later.names.end())
    later.names.push_back(name);
  if (later.due_ms == 0) later.due_ms = self.door.io.clock->MonotonicMs() + kUnwrittenLookAgainMs;
  return true;
}

// What is wrong with a message file whose name LinkStat described.
Status ProblemOfName(const FileInfo& info) {
  if (!info.exists) return Status();  // the read decides
  switch (info.kind) {
    case FileKind::kRegular:
      break;
    case FileKind::kLink:
      return Status::Failure("a symbolic link", ELOOP);
    case FileKind::kDirectory:
      return Status::Failure("a directory", EISDIR);
    case FileKind::kFifo:
      return Status::Failure("a FIFO", kErrNotRegularFile);
    case FileKind::kDevice:
      return Status::Failure("a device", kErrNotRegularFile);
    case FileKind::kSocket:
      return Status::Failure("a socket", kErrNotRegularFile);
    case FileKind::kOther:
      return Status::Failure("not a plain file", kErrNotRegularFile);
  }
  if (uint64_t(info.size) > kMaxMessageBytes) return Status::Failure("larger than 64 KB", EFBIG);
  return Status();
}

// The messages door.held holds and those still waiting in the socket, in
// the order written; those that are none are dropped and counted.
std::vector<MessageFile> TakeHeld(NodeSession& self) {
  std::vector<MessageFile> taken;
  Door& door = self.door;
  if (door.held.empty() && door.datagrams_dropped == 0) return taken;
  const bool was_full = door.held.full();
  std::vector<std::string> all = door.held.TakeAll();
  // While the store was full the socket was left unread: its queue filled,
  // and files were written after it. What waits there is older than those,
  // so it is taken now, before they are shown.
  if (was_full && door.messages) {
    door.messages->Drain(door.held, door.datagrams_dropped);
    for (std::string& bytes : door.held.TakeAll()) all.push_back(std::move(bytes));
  }
  DroppedDatagrams& dropped = self.dropped_datagrams;
  dropped.count += door.datagrams_dropped;
  door.datagrams_dropped = 0;
  for (std::string& bytes : all) {
    MessageDatagram message;
    if (!ParseMessageDatagram(bytes, message)) {
      ++dropped.count;
      continue;
    }
    MessageFile m;
    m.stamp_ns = message.stamp_ns;
    m.lines = ShownMessageLines(self, message.data, MessageSocketName(self.Node()));
    m.data = std::move(message.data);
    taken.push_back(std::move(m));
  }
  if (dropped.count > 0 && !dropped.logged) {
    dropped.logged = true;
    SysopLog(door, "A datagram on " + MessageSocketName(self.Node()) +
                       " was no message of this door and was dropped; further ones this "
                       "session are only counted");
  }
  // Copies hand their messages over as they write them, but two senders'
  // datagrams may cross: the stamps say the order.
  std::stable_sort(taken.begin(), taken.end(), [](const MessageFile& a, const MessageFile& b) {
    return a.stamp_ns < b.stamp_ns;
  });
  return taken;
}

// The files (in the order written) and the datagrams (in the order
// written) as one list in the order written; on equal stamps the file
// first, as the watch's names are taken in before what datagrams brought.
std::vector<MessageFile> InWriteOrder(std::vector<MessageFile> files,
                                      std::vector<MessageFile> datagrams) {
  if (datagrams.empty()) return files;
  std::vector<MessageFile> all;
  all.reserve(files.size() + datagrams.size());
  size_t d = 0;
  for (MessageFile& f : files) {
    while (d < datagrams.size() && datagrams[d].stamp_ns < f.stamp_ns)
      all.push_back(std::move(datagrams[d++]));
    all.push_back(std::move(f));
  }
  while (d < datagrams.size()) all.push_back(std::move(datagrams[d++]));
  return all;
}

}  // namespace

Status MessageFileProblem(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (fs.LinkStat(path, info) != 0) return Status();  // the read decides
  return ProblemOfName(info);
}

std::vector<std::string> ShownMessageLines(NodeSession& self, std::string_view data,
                                           const std::string& what) {
  ShownLines shown = MessageLines(data);
  if (shown.cut) LogShownTextCut(self, what);
  return std::move(shown.lines);
}

bool MessagesHeld(const NodeSession& self) { return !self.door.held.empty(); }

bool RefuseMessageFile(NodeSession& self, const std::string& path, int read_err) {
  FileSystem& fs = *self.door.io.fs;
  const Status problem =
      read_err == 0 ? MessageFileProblem(fs, path) : ProblemOfReadError(read_err);
  if (problem.ok()) return false;
  // A directory cannot be removed as a file; the others lose their name
  // here, so each is reported once.
  static std::set<std::string> reported;
  const bool removed = problem.error() != EISDIR && fs.Remove(path) == 0;
  if (reported.insert(path).second || removed) {
    SysopLog(self.door, "Message file " + path + " is " + problem.text() + ": " +
                            (removed ? "removed unread" : "skipped"));
  }
  if (removed) reported.erase(path);
  return true;
}

std::vector<std::string> SearchMessages(NodeSession& self) {
  // The search finds whatever was heard of too.
  self.door.heard = HeardMessages{};
  self.unwritten = UnwrittenFiles{};
  return FindAll(self, "PU*." + std::to_string(self.Node()));
}

std::vector<std::string> HeardByAge(NodeSession& self) {
  std::vector<std::string> heard = std::move(self.door.heard.names);
  self.door.heard.names.clear();
  // A file waiting for a later look sorts among the others by its stamp
  // (its writer's last change), so it is taken in its place once written.
  for (auto& name : self.unwritten.names) heard.push_back(std::move(name));
  self.unwritten = UnwrittenFiles{};
  std::sort(heard.begin(), heard.end());
  heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
  struct Found {
    std::string name;
    int64_t mtime_ns;
  };
  std::vector<Found> found;
  FileSystem& fs = *self.door.io.fs;
  for (auto& name : heard) {
    FileInfo info;
    // Gone (taken by an earlier look, or never whole) or a directory: a
    // search would not find it either. A FIFO or a device stays, for the
    // guard to refuse and name.
    if (fs.Stat(self.Path(name), info) != 0 || !info.exists || info.IsDirectory()) continue;
    found.push_back(Found{std::move(name), info.mtime_ns});
  }
  // The order a search gives: as written, then by name.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.mtime_ns != b.mtime_ns ? a.mtime_ns < b.mtime_ns : a.name < b.name;
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& f : found) names.push_back(std::move(f.name));
  return names;
}

bool UnwrittenDue(NodeSession& self, int64_t now_ms) {
  UnwrittenFiles& later = self.unwritten;
  if (later.due_ms == 0 || now_ms < later.due_ms) return false;
  for (auto& name : later.names) self.door.heard.Add(std::move(name));
  later = UnwrittenFiles{};
  return true;
}

MessageIntake TakeMessages(NodeSession& self, const std::vector<std::string>& names,
                           MessageNames from) {
  FileSystem& fs = *self.door.io.fs;
  MessageIntake intake;
  std::vector<MessageFile> files;
  for (const auto& name : names) {
    MessageFile file;
    file.name = name;
    file.path = self.Path(name);
    // The guard looks at the name itself; its stamp places the file among
    // the datagrams.
    FileInfo info;
    if (fs.LinkStat(file.path, info) == 0 && !ProblemOfName(info).ok()) {
      RefuseMessageFile(self, file.path);
      continue;
    }
    file.stamp_ns = info.mtime_ns;
    if (int err = fs.ReadNodeFile(file.path, file.data, kMaxMessageBytes); err != 0) {
      if (from == MessageNames::kHeard && err == ENOENT) continue;
      if (RefuseMessageFile(self, file.path, err)) continue;
      file.err = err;
      file.data.clear();
      intake.unreadable.push_back(std::move(file));
      continue;
    }
    if (file.data.empty() && StillBeingWritten(self, name)) continue;
    file.lines = ShownMessageLines(self, file.data, file.path);
    files.push_back(std::move(file));
  }
  intake.read = InWriteOrder(std::move(files), TakeHeld(self));
  return intake;
}

int RemoveMessage(NodeSession& self, const std::string& path) {
  const int err = self.door.io.fs->Remove(path);
  return err == ENOENT ? 0 : err;
}

int RemoveMessage(NodeSession& self, const MessageFile& message) {
  return message.ByDatagram() ? 0 : RemoveMessage(self, message.path);
}

}  // namespace gabline
