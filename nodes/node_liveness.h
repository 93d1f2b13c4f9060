// Whether a node with a presence file still has a session: a node whose
// process died (SIGKILL, a power cut) leaves its presence file behind, but
// its lock file ("NODE5.LCK") is then held by nobody. Such a node is not
// listed and not delivered to; the next session on it cleans up as usual.
#pragma once

#include <cstdint>
#include <vector>

#include "nodes/node_session.h"

namespace gabline {

// How long an answer holds for an unchanged presence file.
constexpr int64_t kLivenessCacheMs = 3000;

// False only when `node`'s lock file is there and no process holds it.
// This session's own node is always live (its lock file is never opened a
// second time: closing any descriptor of a file drops the process's own
// locks on it). A node without a lock file (another program writes its
// presence file), a lock file that cannot be tested, and every node of a
// directory this session could not lock count as live. The answer is kept
// per presence file (its inode and stamp) for kLivenessCacheMs, so a
// fan-out to many nodes pays one stat per node.
bool NodeIsLive(NodeSession& self, int node);

// As NodeIsLive for a fan-out, with the presence file's stat in hand, so no
// lock file is tested before the sends: the answer kept for this presence
// file is used however old it is (a node the session never asked about, or
// one with a new presence file, is tested now). An answer older than
// kLivenessCacheMs is noted in `stale`, for TestLiveness after the sends: a
// node that died meanwhile (its message socket refuses, so it got a file
// its next session removes) gets nothing more.
bool NodeIsLiveKnown(NodeSession& self, int node, const FileInfo& presence,
                     std::vector<int>& stale);

// Tests the lock files of `nodes` again and keeps the answers.
void TestLiveness(NodeSession& self, const std::vector<int>& nodes);

}  // namespace gabline
