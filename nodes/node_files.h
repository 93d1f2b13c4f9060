// The files through which the nodes of one door directory meet: the
// presence file "NOD.n", the message files "PU" + hhmmss + ".n" and the
// lockout files "m" + "LOC.n". Names the door creates are upper case; names
// are looked up without regard to case, so copies that write "nod.5" are
// found too. Every file is published complete, and a message file never
// replaces another.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "nodes/node_session.h"
#include "sys/clock.h"

namespace gabline {

// The highest node number a scan looks at; scans run from 1 up to it.
inline constexpr int kScanNodes = kListedNodes;

// "NOD." + node.
std::string PresenceName(const std::string& node);
// `refuser` + "LOC." + `refused`: `refuser` takes nothing from `refused`.
std::string LockoutName(const std::string& refuser, const std::string& refused);

// The base of a message file's name at time `now`: "PU" + hhmmss.
std::string MessageBase(const LocalTime& now);
// The base to try on the `attempt`-th try: the base itself first, then the
// last character and then the last two replaced by letters. Each stand-in
// still matches "PU*", keeps 8 characters and sorts after the base.
// Empty when the attempts are used up.
std::string ClashBase(const std::string& base, int attempt);

// True when node `node` (as typed or as a number) has a presence file.
bool IsPresent(NodeSession& self, const std::string& node);
// True when node `refuser` has locked out node `refused`.
bool HasLockedOut(NodeSession& self, const std::string& refuser, const std::string& refused);

// This node refuses everything from node `refused` (digits only, as
// typed): its lockout file, placed against that node, so the cleanup of
// that node removes a temporary file a crash left.
void PlaceLockout(NodeSession& self, const std::string& refused);
// Lifts a lockout this node placed.
void LiftLockout(NodeSession& self, const std::string& refused);

// The door directory as the scans over nodes 1 to 100 see it: who is
// present and who has locked out whom. Each name is looked up as the door
// spells it (upper case), then in lower case, and only then in a listing of
// the whole directory (for other spellings), which the session keeps for a
// few seconds: a directory of thousands of files is not read per message.
class NodeDirectory {
 public:
  // How long a listing of the directory answers for other spellings.
  static constexpr int64_t kListingMs = 5000;

  // When what the lookups keep from earlier (the listing, the nodes'
  // liveness) is looked at again once it is too old: at once, or, for a
  // fan-out, whose first recipient must not wait for a directory of
  // thousands of files to be read or for lock files to be tested, after the
  // fan-out, by RefreshAfterwards.
  enum class Refresh { kAtOnce, kAfterwards };

  explicit NodeDirectory(NodeSession& self, Refresh refresh = Refresh::kAtOnce)
      : self_(self), refresh_(refresh) {}
  bool IsPresent(int node);
  bool HasLockedOut(int refuser, int refused);
  // The presence file of `node` as it is spelt in the directory.
  std::string PresencePath(int node);
  // Reads the listing again when a lookup answered from one too old, and
  // tests the lock files of the nodes whose liveness answer was too old.
  void RefreshAfterwards();

 private:
  // The name as spelt in the directory (its stat in `info`); empty when it
  // is not there.
  std::string Find(const std::string& upper, FileInfo& info);
  // True when the door directory holds `name` as spelt.
  bool Exists(const std::string& name, FileInfo& info);
  const NodeNameCache& Listing();
  const NodeNameCache& ReadListing();
  NodeSession& self_;
  Refresh refresh_;
  bool listing_due_ = false;
  std::vector<int> stale_;  // nodes whose liveness is to be tested again
};

// Writes a message file with `lines` (each ended by CR LF) for `node`,
// named after the current time and stamped strictly later than the last
// one this process wrote. A name that is taken is never replaced: another
// name of the same pattern is taken. Returns false when the recipient's new
// session removed the file before it could be published (nothing
// delivered). Other failures throw DoorError.
bool WriteMessageFile(NodeSession& self, const std::string& node,
                      const std::vector<std::string>& lines);
// The same with the stamp given: one delivery to many nodes stamps every
// recipient's file alike (a file whose name another writer took is
// stamped after that writer's file).
bool WriteMessageFile(NodeSession& self, const std::string& node,
                      const std::vector<std::string>& lines, int64_t stamp);

// The stamp (nanoseconds since 1970) of the next message file this process
// writes: the current time (to the nanosecond on the real clock), strictly
// later than the last stamp it gave.
int64_t NextMessageStamp(NodeSession& self);

// As WriteMessageFile for data already joined, under `base` (or a stand-in
// on a clash) and stamped `mtime` or later: one recipient's own copy of a
// message.
bool PublishMessageCopy(NodeSession& self, const std::string& node, const std::string& data,
                        const std::string& base, int64_t mtime);

// Tells the recipient's session that `name` is there for it, so it need not
// wait for its watch or search. Only a hint: a node number that is not one
// or a recipient without a socket is left to find the file itself.
void WakeRecipient(NodeSession& self, const std::string& node, const std::string& name);

// The names of the files matching a DOS pattern in the door directory, in
// the order they were written.
std::vector<std::string> FindAll(NodeSession& self, const std::string& pattern);

// Reads the first line of a presence file into `line`, as a caller may be
// shown it (control bytes dropped, cut at 512 bytes: nodes/shown_text.h).
// Returns the errno of the read (0 on success); an empty file gives
// ENODATA.
int ReadFirstLine(NodeSession& self, const std::string& path, std::string& line);
// The same for every line of a small node file (a presence file with a
// bridge's link state); `lines` is set only on success.
int ReadNodeFileLines(NodeSession& self, const std::string& path, std::vector<std::string>& lines);

}  // namespace gabline
