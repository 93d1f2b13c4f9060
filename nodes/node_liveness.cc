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

}  // namespace

bool NodeIsLive(NodeSession& self, int node) {
  Door& door = self.door;
  if (node == door.session.NodeNumber) return true;
  // Without a lock of its own this session cannot tell a dead node from a
  // live one on this file system.
  if (door.node_lock_fd < 0) return true;
  FileSystem& fs = *door.io.fs;
  FileInfo presence;
  if (fs.Stat(self.Path(PresenceName(std::to_string(node))), presence) != 0) return true;
  const int64_t now = door.io.clock->MonotonicMs();
  Answer& answer = Answers()[{door.door_dir, node}];
  if (answer.known && answer.inode == presence.inode && answer.mtime_ns == presence.mtime_ns &&
      now >= answer.checked_ms && now - answer.checked_ms < kLivenessCacheMs) {
    return answer.live;
  }
  const LockState lock = fs.TestLock(self.Path(NodeLockName(node)));
  answer = Answer{true, presence.inode, presence.mtime_ns, now, lock != LockState::kFree};
  return answer.live;
}

}  // namespace gabline
