// What telling live nodes from dead ones adds to a fan-out: DeliverPublic
// to 99 nodes whose lock files are held (as their sessions hold them), by
// a session that holds its own lock, with the answers kept from the last
// message (warm) or looked up anew for every message (cold: every lock
// file opened and tested), against the same fan-out with no lock files;
// and one node's answer alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/node_lock.h"
#include "nodes/delivery.h"
#include "nodes/line_shapes.h"
#include "nodes/node_files.h"
#include "nodes/node_liveness.h"
#include "session/door.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/no_dir_watch.h"

namespace gabline {
namespace {

namespace fs = std::filesystem;

enum Mode { kNoLockFiles = 0, kWarm = 1, kCold = 2 };

struct LiveDoor {
  explicit LiveDoor(Mode mode)
      : door(Platform{&clock, &channel, &console, &DefaultFileSystem(), &watch, true}) {
    char tmpl[] = "/tmp/gabline-liveness.XXXXXX";
    dir = mkdtemp(tmpl);
    door.door_dir = dir;
    door.session.NodeNumber = 1;
    int fd = -1;
    LockNodeFile(dir, 1, fd, 0);
    door.node_lock_fd = fd;
    for (int node = 2; node <= 100; ++node) {
      std::ofstream(dir + "/" + PresenceName(std::to_string(node)))
          << PresenceLine(node, "Caller" + std::to_string(node), "Town") << "\r\n";
      if (mode == kNoLockFiles) continue;
      // Another open description's lock stands for the node's process.
      int lock = open((dir + "/" + NodeLockName(node)).c_str(), O_RDWR | O_CREAT, 0660);
      struct flock l = {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      fcntl(lock, F_OFD_SETLK, &l);
      held.push_back(lock);
    }
  }
  ~LiveDoor() {
    for (int fd : held) close(fd);
    if (door.node_lock_fd >= 0) close(door.node_lock_fd);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Collect() {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind("PU", 0) == 0) fs::remove(e.path());
    }
  }
  FakeClock clock{LocalTime{2026, 3, 3, 14, 30, 5, 2}};
  FakeChannel channel;
  FakeConsole console;
  NoDirWatch watch;
  std::string dir;
  std::vector<int> held;
  Door door;
  NodeSession node{door};
};

void BM_DeliverPublic99Liveness(benchmark::State& state) {
  const Mode mode = Mode(state.range(0));
  LiveDoor d(mode);
  const std::vector<std::string> lines = {PublicHeader(1, "Bench"),
                                          "hello from the bench, one line of text"};
  for (auto _ : state) {
    DeliverPublic(d.node, lines);
    state.PauseTiming();
    d.Collect();
    // Warm: well inside the time an answer holds; cold: past it.
    d.clock.Advance(mode == kCold ? kLivenessCacheMs + 1 : 1000);
    state.ResumeTiming();
  }
}
// 0: no lock files (nothing to test); 1: 99 held, answers kept; 2: 99 held, tested anew.
BENCHMARK(BM_DeliverPublic99Liveness)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// One node's answer alone: kept (warm) or tested anew (cold).
void BM_NodeIsLive(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  LiveDoor d(kWarm);
  int node = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NodeIsLive(d.node, node));
    node = node == 100 ? 2 : node + 1;
    if (cold) d.clock.Advance(kLivenessCacheMs + 1);
  }
}
// 0: the answer kept; 1: the lock file tested every time.
BENCHMARK(BM_NodeIsLive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gabline
