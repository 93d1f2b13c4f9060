// The view's links to the running nodes, one watch (sys/monitor_watch.h)
// per monitor socket of the door directory: opened as sockets appear,
// dropped as sessions end, and what each node said kept as its facts. The
// same links answer gabline STATUS once.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monitor/room_facts.h"
#include "sys/clock.h"
#include "sys/event_wait.h"
#include "sys/monitor_watch.h"

namespace gabline {

class NodeWatches {
 public:
  NodeWatches(const std::string& dir, Clock& clock) : dir_(dir), clock_(clock) {}

  // Watches every node of `sockets` not watched yet (a socket nobody
  // answers on is tried again only when it is made anew) and forgets the
  // nodes whose socket went. True when anything changed.
  bool Follow(const std::set<int>& sockets);
  // Tries node `node`'s socket again at the next Follow (a look at the
  // directory saw it made anew).
  void Retry(int node) { tried_.erase(node); }

  // The handles to wait on, one per watch, in the order Serve takes them.
  std::vector<WaitOn> Handles() const;
  // Reads the watches `ready` marks (or all of them); a node whose session
  // ended is dropped. True when a node said something new or ended.
  bool Serve(const std::vector<WaitOn>& ready);
  bool ServeAll();

  // Waits up to `timeout_ms` until every watched node has said its status
  // once (gabline STATUS).
  void AwaitFirstWords(int timeout_ms);

  // What the nodes said, by node, and the nodes this account may not reach.
  std::map<int, NodeFacts> Live() const;
  const std::set<int>& unreachable() const { return unreachable_; }

  // Sends node `node` a key (the sysop's table); false when it is not
  // watched or will not take it.
  bool SendKey(int node, const std::string& key);

 private:
  std::string dir_;
  Clock& clock_;
  std::map<int, std::unique_ptr<MonitorWatch>> watches_;
  std::set<int> tried_;  // sockets tried that nobody answered on
  std::set<int> unreachable_;
};

}  // namespace gabline
