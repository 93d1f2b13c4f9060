// The cost of sending one public message: DeliverPublic to 99 present
// nodes of a door directory (the presence and lockout tests, then the
// message handed over by datagram to each copy of ours, or written once and
// linked under each recipient's name where the recipients bind no message
// socket), with and without 10,000 unrelated files beside them; and its
// parts alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nodes/delivery.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/publish_message.h"
#include "session/door.h"
#include "tests/support/clock_event_wait.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/no_dir_watch.h"

namespace gabline {
namespace {

namespace fs = std::filesystem;

struct DeliveryDoor {
  // `copies`: the recipients are copies of ours, each with its message
  // socket (read between iterations, as their sessions read them).
  explicit DeliveryDoor(int unrelated, bool copies = false)
      : door(Platform{&clock, &channel, &console, &DefaultFileSystem(), &watch, true, &events}) {
    char tmpl[] = "/tmp/gabline-deliver.XXXXXX";
    dir = mkdtemp(tmpl);
    door.door_dir = dir;
    door.session.NodeNumber = 1;
    for (int node = 2; node <= 100; ++node) {
      std::ofstream(dir + "/" + PresenceName(std::to_string(node)))
          << PresenceLine(node, "Caller" + std::to_string(node), "Town") << "\r\n";
    }
    for (int i = 0; i < unrelated; ++i)
      std::ofstream(dir + "/X" + std::to_string(10000 + i) + ".DAT");
    for (int node = 2; copies && node <= 100; ++node) {
      std::unique_ptr<MessageSocket> socket;
      if (MessageSocket::Open(dir, node, socket).ok()) sockets.push_back(std::move(socket));
    }
  }
  ~DeliveryDoor() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Removes the delivered message files and reads the datagrams, as their
  // readers would.
  void Collect() {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind("PU", 0) == 0) fs::remove(e.path());
    }
    for (auto& socket : sockets) {
      HeldDatagrams held;
      uint64_t dropped = 0;
      socket->Drain(held, dropped);
    }
  }
  std::vector<std::unique_ptr<MessageSocket>> sockets;
  FakeClock clock{LocalTime{2026, 3, 3, 14, 30, 5, 2}};
  FakeChannel channel;
  FakeConsole console;
  NoDirWatch watch;
  ClockEventWait events{clock};
  std::string dir;
  Door door;
  NodeSession node{door};
};

void BM_DeliverPublic99(benchmark::State& state) {
  DeliveryDoor d(int(state.range(0)), state.range(1) != 0);
  const std::vector<std::string> lines = {PublicHeader(1, "Bench"),
                                          "hello from the bench, one line of text"};
  for (auto _ : state) {
    DeliverPublic(d.node, lines);
    state.PauseTiming();
    d.Collect();
    d.clock.Advance(1000);
    state.ResumeTiming();
  }
}
// First 0: the usual door directory; 10000: with unrelated files beside
// it. Second 1: the recipients are copies of ours (datagrams), 0: other
// programs (files).
BENCHMARK(BM_DeliverPublic99)
    ->Args({0, 1})
    ->Args({10000, 1})
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// The presence and lockout tests of a fan-out over nodes 1 to 100.
void BM_RecipientTests100(benchmark::State& state) {
  DeliveryDoor d(int(state.range(0)));
  for (auto _ : state) {
    NodeDirectory dir(d.node);
    int present = 0;
    for (int k = 1; k <= kScanNodes; ++k)
      if (dir.IsPresent(k) && !dir.HasLockedOut(k, 1)) ++present;
    benchmark::DoNotOptimize(present);
  }
}
BENCHMARK(BM_RecipientTests100)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The message written once and linked under 99 names, without the tests;
// the second argument is the number of other sessions watching the
// directory (every link queues an event for each of them).
void BM_PublishMessage99(benchmark::State& state) {
  DeliveryDoor d(int(state.range(0)));
  std::vector<int> watchers;
  for (int i = 0; i < state.range(1); ++i) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) break;
    inotify_add_watch(fd, d.dir.c_str(), IN_CREATE | IN_MOVED_TO);
    watchers.push_back(fd);
  }
  const std::vector<std::string> lines = {PublicHeader(1, "Bench"),
                                          "hello from the bench, one line of text"};
  std::vector<int> recipients;
  for (int k = 2; k <= 100; ++k) recipients.push_back(k);
  for (auto _ : state) {
    PublishMessage(d.node, lines, recipients);
    state.PauseTiming();
    // The watchers read their events, as the sessions do.
    char buf[65536];
    for (int fd : watchers)
      while (read(fd, buf, sizeof buf) > 0) {
      }
    d.Collect();
    d.clock.Advance(1000);
    state.ResumeTiming();
  }
  for (int fd : watchers) close(fd);
}
BENCHMARK(BM_PublishMessage99)
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({0, 99})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

// The message handed over to 99 copies of ours in datagrams, without the
// tests.
void BM_HandOver99(benchmark::State& state) {
  DeliveryDoor d(0, true);
  const std::string data = JoinCrLf({PublicHeader(1, "Bench"), "hello from the bench"});
  std::vector<int> recipients;
  for (int k = 2; k <= 100; ++k) recipients.push_back(k);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HandOver(d.node, data, recipients, 1, MessageKind::kPublic));
    state.PauseTiming();
    d.Collect();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HandOver99)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
}  // namespace gabline
