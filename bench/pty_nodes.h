// The multi-process harness: door processes (or the floor's minimal
// programs) on pseudo terminals, driven the way callers drive them. The
// masters are polled directly with epoll and every byte is stamped with a
// monotonic clock the moment it is read, so the harness adds no
// milliseconds of its own to what it measures.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gabline::bench {

// Nanoseconds on the monotonic clock.
int64_t NowNs();

// CPU time (user + system, every thread) a process has used so far, in
// nanoseconds; -1 when it is gone.
int64_t ProcessCpuNs(pid_t pid);

// Resident set of a process in kB; -1 when it is gone.
long ResidentKb(pid_t pid);

// One process on its own pseudo terminal.
struct PtyNode {
  int number = 0;  // the node number (1..100)
  pid_t pid = -1;
  int master = -1;
  bool alive = true;
  // Everything the process sent, escape sequences removed, from `mark` on
  // still to be searched.
  std::string text;
  size_t mark = 0;
  // Stamp of the last read that added to `text`.
  int64_t last_read_ns = 0;
  // Escape-sequence state carried between reads.
  int esc_state = 0;
  std::string dsr_tail;
  // Set by the owner: a token this node waits to see, and when it came.
  std::string awaited;
  int64_t arrived_ns = -1;
};

class PtyFarm {
 public:
  PtyFarm();
  ~PtyFarm();
  PtyFarm(const PtyFarm&) = delete;
  PtyFarm& operator=(const PtyFarm&) = delete;

  // Starts `argv` on a new 25x80 pseudo terminal in `cwd` with `env`
  // added to the environment; the terminal is cooked with echo, as a BBS
  // hands it to a door. Returns the node's index.
  size_t Start(int number, const std::string& cwd, const std::vector<std::string>& argv,
               const std::vector<std::string>& env = {});

  PtyNode& operator[](size_t i) { return nodes_[i]; }
  size_t size() const { return nodes_.size(); }

  void Send(size_t i, const std::string& bytes);

  // Reads whatever is ready within `timeout_ms` (answering the cursor
  // position query on every node); checks awaited tokens. True if
  // anything was read.
  bool Pump(int timeout_ms);

  // Pumps until `needle` is in node i's text after its mark; moves the
  // mark past it. False when `limit_ms` passed or the process ended first.
  bool WaitFor(size_t i, const std::string& needle, int limit_ms);

  // Pumps until every node's awaited token arrived or `limit_ms` passed.
  bool WaitAllArrived(int limit_ms);

  // Ends every process (SIGTERM, then SIGKILL) and reaps it.
  void StopAll();

 private:
  void Take(PtyNode& node, const char* data, size_t n, int64_t stamp);
  std::vector<PtyNode> nodes_;
  int epoll_ = -1;
};

}  // namespace gabline::bench
