#include "nodes/node_liveness.h"

#include <map>
#include <string>
#include <utility>

#include "door/node_lock.h"
#include "nodes/node_files.h"

namespace gabline {
namespace {

struct Answer {
  bool known = false;
  uint64_t inode = 0;
  int64_t mtime_ns = 0;
  int64_t checked_ms = 0;
  bool live = true;
};

// One process is one session: the answers are kept for the process, by
// door directory and node.
std::map<std::pair<std::string, int>, Answer>& Answers() {
  static std::map<std::pair<std::string, int>, Answer> answers;
  return answers;
}

// True when this session can tell a dead node from a live one: it holds a
// lock of its own on this file system, and the node is not its own.
bool CanTell(const NodeSession& self, int node) {
  return node != self.door.session.NodeNumber && self.door.node_lock_fd >= 0;
}

// The answer kept for `node`, whatever its presence file.
Answer& AnswerFor(NodeSession& self, int node) { return Answers()[{self.door.door_dir, node}]; }

bool SamePresence(const Answer& answer, const FileInfo& presence) {
  return answer.known && answer.inode == presence.inode && answer.mtime_ns == presence.mtime_ns;
}

bool Fresh(const Answer& answer, int64_t now) {
  return now >= answer.checked_ms && now - answer.checked_ms < kLivenessCacheMs;
}

// Tests the node's lock file and keeps the answer for `presence`.
bool Test(NodeSession& self, int node, const FileInfo& presence, Answer& answer) {
  const LockState lock = self.door.io.fs->TestLock(self.Path(NodeLockName(node)));
  answer = Answer{true, presence.inode, presence.mtime_ns, self.door.io.clock->MonotonicMs(),
                  lock != LockState::kFree};
  return answer.live;
}

}  // namespace

bool NodeIsLive(NodeSession& self, int node) {
  if (!CanTell(self, node)) return true;
  FileInfo presence;
  if (self.door.io.fs->Stat(self.Path(PresenceName(std::to_string(node))), presence) != 0)
    return true;
  Answer& answer = AnswerFor(self, node);
  if (SamePresence(answer, presence) && Fresh(answer, self.door.io.clock->MonotonicMs()))
    return answer.live;
  return Test(self, node, presence, answer);
}

bool NodeIsLiveKnown(NodeSession& self, int node, const FileInfo& presence,
                     std::vector<int>& stale) {
  if (!CanTell(self, node)) return true;
  Answer& answer = AnswerFor(self, node);
  if (!SamePresence(answer, presence)) return Test(self, node, presence, answer);
  if (!Fresh(answer, self.door.io.clock->MonotonicMs())) stale.push_back(node);
  return answer.live;
}

void TestLiveness(NodeSession& self, const std::vector<int>& nodes) {
  for (int node : nodes) NodeIsLive(self, node);
}

}  // namespace gabline
