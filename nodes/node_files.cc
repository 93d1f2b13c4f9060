#include "nodes/node_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_liveness.h"
#include "nodes/shown_text.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/dir_watch.h"
#include "sys/door_error.h"
#include "sys/file_services.h"

namespace gabline {
namespace {

constexpr int kLetters = 26;
// A presence file is one line; anything much larger is not one.
constexpr size_t kMaxPresenceBytes = 4096;

}  // namespace

void WakeRecipient(NodeSession& self, const std::string& node, const std::string& name) {
  int number = 0;
  for (char c : node) {
    if (c < '0' || c > '9' || number > 100000) return;
    number = number * 10 + (c - '0');
  }
  if (node.empty()) return;
  Door& door = self.door;
  if (door.wake) {
    door.wake->Send(door.door_dir, number, name);
  } else {
    SendWake(door.door_dir, number, name);
  }
}

std::string PresenceName(const std::string& node) { return "NOD." + node; }

std::string LockoutName(const std::string& refuser, const std::string& refused) {
  return refuser + "LOC." + refused;
}

std::string MessageBase(const LocalTime& now) {
  return "PU" + TwoDigits(now.hour) + TwoDigits(now.minute) + TwoDigits(now.second);
}

std::string ClashBase(const std::string& base, int attempt) {
  if (attempt == 0) return base;
  // Letters sort after the digits they stand in for, so a stand-in is shown
  // after the file it gave way to when both carry the same stamp.
  if (attempt <= kLetters) return base.substr(0, base.size() - 1) + char('A' + attempt - 1);
  int two = attempt - kLetters - 1;
  if (two >= kLetters * kLetters) return "";
  return base.substr(0, base.size() - 2) + char('A' + two / kLetters) + char('A' + two % kLetters);
}

bool IsPresent(NodeSession& self, const std::string& node) {
  if (self.door.files.FileMissing(self.Path(PresenceName(node))) != 0) return false;
  int number = 0;
  for (char c : node) {
    if (c < '0' || c > '9' || number > 100000) return true;
    number = number * 10 + (c - '0');
  }
  return NodeIsLive(self, number);
}

bool HasLockedOut(NodeSession& self, const std::string& refuser, const std::string& refused) {
  return self.door.files.FileMissing(self.Path(LockoutName(refuser, refused))) == 0;
}

void PlaceLockout(NodeSession& self, const std::string& refused) {
  const std::string path = self.Path(LockoutName(std::to_string(self.Node()), refused));
  if (int err = self.door.io.fs->WriteReplace(path, "locked out\r\n", 0660, refused); err != 0) {
    FileFailure(self.door, err, kLocLockoutWrite, "write", path);
  }
}

void LiftLockout(NodeSession& self, const std::string& refused) {
  int status = 0;
  self.door.files.KillFiles(self.Path(LockoutName(std::to_string(self.Node()), refused)), status);
}

bool NodeDirectory::Exists(const std::string& name, FileInfo& info) {
  return self_.door.io.fs->Stat(self_.Path(name), info) == 0 && info.exists;
}

const NodeNameCache& NodeDirectory::Listing() {
  NodeNameCache& cache = self_.node_names;
  const int64_t now = self_.door.io.clock->MonotonicMs();
  if (cache.listed && now - cache.listed_ms < kListingMs && now >= cache.listed_ms) return cache;
  // A fan-out answers from the listing it has and reads the directory again
  // once its recipients are woken (RefreshAfterwards).
  if (cache.listed && refresh_ == Refresh::kAfterwards) {
    listing_due_ = true;
    return cache;
  }
  return ReadListing();
}

void NodeDirectory::RefreshAfterwards() {
  TestLiveness(self_, stale_);
  stale_.clear();
  if (!listing_due_) return;
  listing_due_ = false;
  ReadListing();
}

const NodeNameCache& NodeDirectory::ReadListing() {
  NodeNameCache& cache = self_.node_names;
  const int64_t now = self_.door.io.clock->MonotonicMs();
  std::vector<std::string> names;
  if (int err = self_.door.io.fs->ListDir(self_.door.door_dir, names); err != 0) {
    FileFailure(self_.door, err, kLocPresenceRead, "list", self_.door.door_dir + "/.");
  }
  cache.names.clear();
  for (auto& name : names) {
    // Only the presence and lockout names are kept; the spellings the
    // lookups try first are found without the listing.
    if (!DosWildcardMatch("NOD.*", name) && !DosWildcardMatch("*LOC.*", name)) continue;
    std::string upper = Upper(name);
    if (name == upper || name == Lower(name)) continue;
    cache.names.emplace(std::move(upper), name);
  }
  cache.listed = true;
  cache.listed_ms = now;
  return cache;
}

std::string NodeDirectory::Find(const std::string& upper, FileInfo& info) {
  if (Exists(upper, info)) return upper;
  const std::string lower = Lower(upper);
  if (Exists(lower, info)) return lower;
  const NodeNameCache& cache = Listing();
  auto it = cache.names.find(upper);
  // A name from a listing may have gone since: it counts only while there.
  if (it != cache.names.end() && Exists(it->second, info)) return it->second;
  return "";
}

bool NodeDirectory::IsPresent(int node) {
  FileInfo presence;
  if (Find(PresenceName(std::to_string(node)), presence).empty()) return false;
  if (refresh_ == Refresh::kAfterwards) return NodeIsLiveKnown(self_, node, presence, stale_);
  return NodeIsLive(self_, node);
}

bool NodeDirectory::HasLockedOut(int refuser, int refused) {
  FileInfo info;
  return !Find(LockoutName(std::to_string(refuser), std::to_string(refused)), info).empty();
}

std::string NodeDirectory::PresencePath(int node) {
  std::string name = PresenceName(std::to_string(node));
  FileInfo info;
  std::string found = Find(name, info);
  return self_.Path(found.empty() ? name : found);
}

int64_t NextMessageStamp(NodeSession& self) {
  // On the real clock the stamp is the time of day to the nanosecond, as
  // the kernel stamps another program's file written at the same moment, so
  // files of every writer sort by when they were written. A test clock
  // gives its whole second.
  Clock& clock = *self.door.io.clock;
  const int64_t at = clock.FileStampNs();
  const int64_t stamp = std::max(at, self.last_message_mtime_ns + 1);
  self.last_message_mtime_ns = stamp;
  return stamp;
}

bool WriteMessageFile(NodeSession& self, const std::string& node,
                      const std::vector<std::string>& lines) {
  return WriteMessageFile(self, node, lines, NextMessageStamp(self));
}

bool WriteMessageFile(NodeSession& self, const std::string& node,
                      const std::vector<std::string>& lines, int64_t stamp) {
  const LocalTime now = self.door.io.clock->Now();
  return PublishMessageCopy(self, node, JoinCrLf(lines), MessageBase(now), stamp);
}

bool PublishMessageCopy(NodeSession& self, const std::string& node, const std::string& data,
                        const std::string& base, int64_t mtime) {
  FileSystem& fs = *self.door.io.fs;
  for (int attempt = 0;; ++attempt) {
    std::string name = ClashBase(base, attempt);
    if (name.empty()) throw DoorError(kErrFileExists, kLocMessageWrite, "no free message name");
    std::string path = self.Path(name + "." + node);
    // Not synced: the link publishes it whole, and a chat line is not worth
    // a disk flush per recipient.
    int err = fs.PublishNew(path, data, mtime, node, false);
    if (err == 0) {
      self.last_message_mtime_ns = std::max(self.last_message_mtime_ns, mtime);
      WakeRecipient(self, node, name + "." + node);
      return true;
    }
    // The temporary file went: the recipient's new session cleaned up, so
    // the caller it was for has left.
    if (err == ENOENT) return false;
    if (err != EEXIST) FileFailure(self.door, err, kLocMessageWrite, "write", path);
    // Another writer took the name this second: stamp this file later than
    // that one, so that readers show the two in the order written.
    FileInfo info;
    if (fs.Stat(path, info) == 0 && info.exists && info.mtime_ns >= mtime) {
      mtime = info.mtime_ns + 1;
    }
  }
}

std::vector<std::string> FindAll(NodeSession& self, const std::string& pattern) {
  return self.door.files.FindAllByAge(self.Path(pattern));
}

int ReadNodeFileLines(NodeSession& self, const std::string& path, std::vector<std::string>& lines) {
  std::string data;
  // Never through a link or from a FIFO: what a caller is shown of another
  // node comes from a file a node wrote.
  if (int err = self.door.io.fs->ReadNodeFile(path, data, kMaxPresenceBytes); err != 0) {
    if (err != ELOOP && err != EISDIR && err != EFBIG && err != kErrNotRegularFile) return err;
    // Named once: every listing passes it again.
    static std::set<std::string> reported;
    if (reported.insert(path).second) {
      SysopLog(self.door, "Presence file " + path + " is not a plain file of a presence line (" +
                              std::strerror(err) + "): skipped");
    }
    return ENODATA;
  }
  if (data.empty()) return ENODATA;
  // Shown to callers (W, the listing at a join) and read for aliases: text
  // only, as every line from the door directory (nodes/shown_text.h).
  lines.clear();
  for (const std::string& line : SplitLines(data)) lines.push_back(ShownLine(line));
  if (lines.empty()) return ENODATA;
  return 0;
}

int ReadFirstLine(NodeSession& self, const std::string& path, std::string& line) {
  std::vector<std::string> lines;
  if (int err = ReadNodeFileLines(self, path, lines); err != 0) return err;
  line = lines.front();
  return 0;
}

}  // namespace gabline
