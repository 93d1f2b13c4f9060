/*
 * Opens, serves and drops the links to the nodes' monitor sockets. Follow takes the socket numbers
 * of a directory look, Handles gives what to wait on, Serve reads the links and drops the ended
 * ones, and Live and SendKey use what is open. Handles and Serve are tied by the map's node order,
 * so no Follow may come between them.
 */
#include "monitor/node_watches.h"

#include <algorithm>

namespace gabline {

bool NodeWatches::Follow(const std::set<int>& sockets) {
  bool changed = false;
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (sockets.count(it->first) != 0) {
      ++it;
      continue;
    }
    it = watches_.erase(it);
    changed = true;
  }
  // Forgetting a vanished node here lets a later socket of the same number be opened without a
  // Retry.
  for (auto it = tried_.begin(); it != tried_.end();)
    it = sockets.count(*it) != 0 ? std::next(it) : tried_.erase(it);
  for (auto it = unreachable_.begin(); it != unreachable_.end();)
    it = sockets.count(*it) != 0 ? std::next(it) : unreachable_.erase(it);
  for (int node : sockets) {
    if (watches_.count(node) != 0 || tried_.count(node) != 0) continue;
    MonitorReach reach = MonitorReach::kNobodyListens;
    std::unique_ptr<MonitorWatch> watch = MonitorWatch::Open(dir_, node, clock_, reach);
    if (watch) {
      watches_[node] = std::move(watch);
      unreachable_.erase(node);
      changed = true;
      continue;
    }
    tried_.insert(node);
    // insert is true just the first time, so a refused node tried again after Retry does not count
    // as a change.
    if (reach == MonitorReach::kNotAllowed && unreachable_.insert(node).second) changed = true;
  }
  return changed;
}

std::vector<WaitOn> NodeWatches::Handles() const {
  std::vector<WaitOn> handles;
  for (const auto& [node, watch] : watches_)
    handles.push_back(WaitOn{watch->Handle(), true, watch->WantsWrite()});
  return handles;
}

bool NodeWatches::Serve(const std::vector<WaitOn>& ready) {
  bool changed = false;
  size_t i = 0;
  // i counts the watches as they stood when Handles was called, so it moves on past an erased one
  // too. Beyond the end of `ready` a watch counts as ready, which is how ServeAll's empty list
  // reads them all.
  for (auto it = watches_.begin(); it != watches_.end(); ++i) {
    if (i < ready.size() && !ready[i].ready) {
      ++it;
      continue;
    }
    MonitorWatch& watch = *it->second;
    const bool open = watch.Service();
    if (watch.TakeChanged()) changed = true;
    if (open) {
      ++it;
      continue;
    }
    // The session ended: its socket goes with it, or is left for the next
    // session on the node to replace.
    tried_.insert(it->first);
    it = watches_.erase(it);
    changed = true;
  }
  return changed;
}

bool NodeWatches::ServeAll() { return Serve({}); }

void NodeWatches::AwaitFirstWords(int timeout_ms) {
  const int64_t end = clock_.MonotonicMs() + timeout_ms;
  for (;;) {
    ServeAll();
    // With no watches left all_of is true, so the wait ends at once.
    const bool all = std::all_of(watches_.begin(), watches_.end(),
                                 [](const auto& w) { return w.second->status().has_value(); });
    const int64_t left = end - clock_.MonotonicMs();
    if (all || left <= 0) return;
    // Taken anew each turn, since ServeAll may have dropped watches.
    std::vector<WaitOn> handles = Handles();
    DefaultEventWait().Wait(handles, int(left));
  }
}

std::map<int, NodeFacts> NodeWatches::Live() const {
  std::map<int, NodeFacts> live;
  for (const auto& [node, watch] : watches_) {
    if (!watch->status()) continue;
    NodeFacts& facts = live[node];
    facts.node = node;
    facts.live = true;
    facts.status = *watch->status();
    facts.status_ms = watch->status_ms();
  }
  return live;
}

bool NodeWatches::SendKey(int node, const std::string& key) {
  auto it = watches_.find(node);
  return it != watches_.end() && it->second->SendKey(key);
}

}  // namespace gabline
