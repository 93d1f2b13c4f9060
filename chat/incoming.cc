#include "chat/incoming.h"

#include <algorithm>
#include <cerrno>

#include "chat/chat_io.h"
#include "chat/chat_text.h"
#include "chat/message_file_check.h"
#include "chat/node_files.h"
#include "chat/recent_lines.h"
#include "display/caller_batch.h"
#include "display/display.h"
#include "session/file_failure.h"
#include "sys/dir_watch.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

// True when the empty file `name` changed so recently that its writer may
// still be at work: it is noted for a later look instead of being shown.
bool StillBeingWritten(ChatSession& chat, const std::string& name) {
  FileInfo info;
  if (chat.door.io.fs->Stat(chat.Path(name), info) != 0 || !info.exists) return false;
  const int64_t age = FileClockNs() - info.mtime_ns;
  if (age >= kUnwrittenFreshNs || age <= -kUnwrittenFreshNs) return false;
  UnwrittenFiles& later = chat.unwritten;
  if (std::find(later.names.begin(), later.names.end(), name) == later.names.end())
    later.names.push_back(name);
  if (later.due_ms == 0) later.due_ms = chat.door.io.clock->MonotonicMs() + kUnwrittenLookAgainMs;
  return true;
}

// Shows the files `names` in that order, each after a line feed, and
// deletes them. A file that is gone by the time it is read is skipped when
// `gone_ok` (a name heard of, which may be stale).
bool ShowFiles(ChatSession& chat, const std::vector<std::string>& names, bool gone_ok) {
  FileSystem& fs = *chat.door.io.fs;
  std::vector<std::string> shown;
  {
    // The messages go to the caller as one write, not one per line, and
    // before the deletions, which may wait for the directory.
    CallerBatch batch(chat.door);
    for (const auto& name : names) {
      const std::string path = chat.Path(name);
      std::string data;
      if (RefuseMessageFile(chat, path)) continue;
      if (int err = fs.ReadNodeFile(path, data, kMaxMessageBytes); err != 0) {
        if (gone_ok && err == ENOENT) continue;
        if (RefuseMessageFile(chat, path, err)) continue;
        FileFailure(chat.door, err, kLocIncomingRead, "read", path);
      }
      if (data.empty() && StillBeingWritten(chat, name)) continue;
      // Already shown among the lines said before the caller came.
      if (DropShownAtArrival(chat, path, data)) continue;
      NewLines(chat.door, 1);
      for (const auto& line : SplitLines(data)) ChatPrint(chat, line, 7);
      shown.push_back(path);
    }
  }
  for (const auto& path : shown) {
    // Only this node deletes its messages (its own name of the file); one
    // that is already gone is no error.
    if (int err = fs.Remove(path); err != 0 && err != ENOENT) {
      FileFailure(chat.door, err, kLocIncomingDelete, "delete", path);
    }
  }
  return !shown.empty();
}

}  // namespace

bool ShowIncoming(ChatSession& chat) {
  // The search finds whatever was heard of too.
  chat.door.heard = HeardMessages{};
  chat.unwritten = UnwrittenFiles{};
  std::vector<std::string> names = FindAll(chat, "PU*." + std::to_string(chat.Node()));
  if (names.empty()) return false;
  return ShowFiles(chat, names, false);
}

std::vector<std::string> HeardByAge(ChatSession& chat) {
  std::vector<std::string> heard = std::move(chat.door.heard.names);
  chat.door.heard.names.clear();
  // A file waiting for a later look sorts among the others by its stamp
  // (its writer's last change), so it is shown in its place once written.
  for (auto& name : chat.unwritten.names) heard.push_back(std::move(name));
  chat.unwritten = UnwrittenFiles{};
  std::sort(heard.begin(), heard.end());
  heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
  struct Found {
    std::string name;
    int64_t mtime_ns;
  };
  std::vector<Found> found;
  FileSystem& fs = *chat.door.io.fs;
  for (auto& name : heard) {
    FileInfo info;
    // Gone (shown by an earlier look, or never whole) or a directory: a
    // search would not show it either. A FIFO or a device stays, for the
    // reader to refuse and name.
    if (fs.Stat(chat.Path(name), info) != 0 || !info.exists || info.IsDirectory()) continue;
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

bool UnwrittenDue(ChatSession& chat, int64_t now_ms) {
  UnwrittenFiles& later = chat.unwritten;
  if (later.due_ms == 0 || now_ms < later.due_ms) return false;
  for (auto& name : later.names) chat.door.heard.Add(std::move(name));
  later = UnwrittenFiles{};
  return true;
}

bool ShowHeardIncoming(ChatSession& chat) {
  const std::vector<std::string> names = HeardByAge(chat);
  if (names.empty()) return false;
  return ShowFiles(chat, names, true);
}

}  // namespace gabline
