#include "bridge/bridge_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "bridge/bridge.h"
#include "bridge/scripted_irc_test_support.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kBridgeNode = 50;

// The wait of the test clock with a script: each step runs once the clock
// reaches its time, ending the wait it falls into early, as input would.
// The last step ends the run as SIGTERM does. A loop that waited without
// letting time pass would never reach it: after a bound of waits the run
// is ended and counted as spinning.
class ScriptedWait : public EventWait {
 public:
  static constexpr int kMaxWaits = 10000;

  ScriptedWait(FakeClock& clock, Door& door) : clock_(clock), door_(door) {}
  void At(int64_t ms, std::function<void()> step) { steps_.emplace(ms, std::move(step)); }
  void StopAt(int64_t ms) {
    At(ms, [this] { door_.hangup_requested = true; });
  }

  WaitResult Wait(std::vector<WaitOn>& items, int timeout_ms) override {
    for (WaitOn& w : items) w.ready = false;
    if (++waits > kMaxWaits) {
      spinning = true;
      door_.hangup_requested = true;
      return {0, true};
    }
    const int64_t now = clock_.MonotonicMs();
    const int64_t end = now + std::max(timeout_ms, 0);
    if (!steps_.empty() && steps_.begin()->first <= end) {
      auto step = steps_.begin();
      clock_.Advance(std::max<int64_t>(step->first - now, 0));
      auto run = std::move(step->second);
      steps_.erase(step);
      run();
      return {0, door_.hangup_requested};
    }
    clock_.Advance(end - now);
    return {};
  }

  int waits = 0;
  bool spinning = false;

 private:
  FakeClock& clock_;
  Door& door_;
  std::multimap<int64_t, std::function<void()>> steps_;
};

struct BridgeLoopTest : ::testing::Test {
  BridgeLoopTest() {
    t.door.session.NodeNumber = kBridgeNode;
    t.door.io.events = &wait;
    WritePresenceFile(node, "#gabline");
    t.dir.Write("NOD.3", PresenceLine(3, "Ann", "Town") + "\r\n");
  }
  // Runs the bridge's loop until the script stops it.
  void Run() {
    Bridge bridge(node, config, std::make_unique<testing::ScriptedIrcConnection>(server));
    RunBridge(node, bridge);
    EXPECT_FALSE(wait.spinning) << "the loop waited " << wait.waits << " times";
  }
  // What node `n` got, each message file as its lines.
  std::vector<std::vector<std::string>> Got(int n) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& name : FindAll(node, "PU*." + std::to_string(n)))
      out.push_back(SplitLines(t.dir.Read(name)));
    return out;
  }

  testing::TestDoor t;
  ScriptedWait wait{t.clock, t.door};
  NodeSession node{t.door};
  BridgeConfig config = testing::TestBridgeConfig(kBridgeNode, 10);
  testing::ScriptedIrcServer server;
};

TEST_F(BridgeLoopTest, ALocalLineAndAChannelLineCrossOnTheTestClock) {
  server.Welcome("boardone", "#gabline");
  wait.At(3000, [&] {
    t.dir.Write("PU143008.50", JoinCrLf({PublicHeader(3, "Ann"), "hello channel"}));
  });
  wait.At(7000, [&] { server.to_bridge.push_back(":alice!u@h PRIVMSG #gabline :hi room"); });
  wait.StopAt(60000);
  Run();
  EXPECT_THAT(server.sent, Contains("JOIN #gabline"));
  EXPECT_THAT(server.sent, Contains("PRIVMSG #gabline :<Ann@Board One> hello channel"));
  EXPECT_EQ(server.sent.back(), "QUIT :The board's bridge is closing");
  EXPECT_FALSE(t.dir.Exists("PU143008.50"));  // read and removed
  auto got = Got(3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_THAT(got[0], ElementsAre(NetworkHeader("IRC", "alice"), "hi room"));
  // A minute of test time in a few waits: the loop sleeps between passes
  // (its searches every two seconds without a trusted watch, the link's
  // own times), it never spins.
  EXPECT_LE(wait.waits, 60);
  EXPECT_EQ(t.clock.MonotonicMs(), 60000);
}

TEST_F(BridgeLoopTest, ALinkThatDropsIsMadeAgainAfterItsBackoffOnTheTestClock) {
  server.Welcome("boardone", "#gabline");
  wait.At(1000, [&] {
    server.drop_link = true;
    server.refuse_open = true;
  });
  wait.At(20000, [&] {
    server.refuse_open = false;
    server.Welcome("boardone", "#gabline");
  });
  wait.StopAt(120000);
  Run();
  // Opened at the start, then tried after 5, 10 and 20 s of backoff while
  // refused, and in again once the server takes it.
  EXPECT_EQ(server.opens, 4);
  EXPECT_EQ(std::count(server.sent.begin(), server.sent.end(), "JOIN #gabline"), 2);
  auto got = Got(3);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_THAT(got[0][0], HasSubstr("The link to the IRC network is down"));
  EXPECT_THAT(got[1][0], HasSubstr("The link to the IRC network is back"));
}

}  // namespace
}  // namespace gabline
