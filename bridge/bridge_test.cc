/*
 * Drives a whole bridge against a scripted IRC server, a directory of real message files and a
 * clock that moves only when told. A test puts local lines in with FromNode and server lines with
 * Say, runs Pass, and then reads the results with TakeSent, Got and Log. Both TakeSent and Got
 * empty what they return, so each check sees only what came since the last one. Time limits are
 * tested by advancing the clock to just before, at or just past them.
 */
#include "bridge/bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bridge/scripted_irc_test_support.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "nodes/recent_record.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Several tests write this number out in file names and headers, such as "9LOC.50" and "@ 50 -@",
// so they must change along with it.
constexpr int kBridgeNode = 50;

struct BridgeFixture : ::testing::Test {
  BridgeFixture() {
    t.door.session.NodeNumber = kBridgeNode;
    config.password = "sekrit-pw";
    WritePresenceFile(node, "#gabline");
  }
  std::unique_ptr<Bridge> Make() {
    // The connection refers to the fixture's server, so a test can still script it and read from
    // it after the bridge has taken ownership of the connection.
    return std::make_unique<Bridge>(node, config,
                                    std::make_unique<testing::ScriptedIrcConnection>(server));
  }
  // A bridge joined to the channel, with what it said on the way forgotten.
  std::unique_ptr<Bridge> Joined() {
    auto b = Make();
    // The server's replies are queued before the first pass because IrcLink::Step reads in the
    // same call that opens the link. TakeSent at the end drops the registration and JOIN lines, so
    // that tests can compare exact lists.
    server.Welcome("boardone", "#gabline");
    b->Pass(true);
    b->Pass(true);
    EXPECT_TRUE(b->LinkUp());
    server.TakeSent();
    return b;
  }
  void Present(int node, const std::string& alias) {
    t.dir.Write("NOD." + std::to_string(node), PresenceLine(node, alias, "Town") + "\r\n");
  }
  // A message file for the bridge's node as node `from` writes it.
  void FromNode(const std::vector<std::string>& lines) {
    // The counter runs on across tests and gives each file its own name: PU143010.50, then
    // PU143011.50. Name order is the order of writing as long as the number keeps two digits.
    static int n = 0;
    t.dir.Write("PU1430" + std::to_string(10 + n++) + "." + std::to_string(kBridgeNode),
                JoinCrLf(lines));
  }
  // The message files node `node` got, each as its lines, oldest first;
  // they are removed as a node would.
  std::vector<std::vector<std::string>> Got(int node) {
    NodeSession reader(t.door);
    std::vector<std::vector<std::string>> out;
    for (const std::string& name : FindAll(reader, "PU*." + std::to_string(node))) {
      out.push_back(SplitLines(t.dir.Read(name)));
      std::filesystem::remove(t.dir.path() + "/" + name);
    }
    return out;
  }
  std::string Log() { return t.dir.Read("GABLINE.LOG"); }
  void Say(const std::string& line) { server.to_bridge.push_back(line); }

  // The order of these members matters: node is built from t.door, so t has to come first. The
  // server lives in the fixture and so outlasts a bridge made inside a test.
  testing::TestDoor t;
  NodeSession node{t.door};
  // The 3 is the bound on queued local lines that the failed link test relies on.
  BridgeConfig config = testing::TestBridgeConfig(kBridgeNode, 3);
  testing::ScriptedIrcServer server;
};

TEST_F(BridgeFixture, RegistersWithPasswordAndJoins) {
  auto b = Make();
  b->Pass(true);
  EXPECT_THAT(server.TakeSent(),
              ElementsAre("PASS :sekrit-pw", "NICK boardone", "USER boardone 0 * :Board One"));
  // The refused nick is the second parameter. The first refusal adds one underscore to the
  // configured nick, hence "boardone_" below.
  Say(":irc.test 433 * boardone :Nickname already in use");
  b->Pass(false);
  EXPECT_THAT(server.TakeSent(), ElementsAre("NICK boardone_"));
  Say(":irc.test 001 boardone_ :Welcome");
  // Both lines are read in one pass and answered in the order they came, so JOIN goes out before
  // PONG.
  Say("PING :irc.test");
  b->Pass(false);
  EXPECT_THAT(server.TakeSent(), ElementsAre("JOIN #gabline", "PONG :irc.test"));
  // The JOIN has to carry the nick the welcome gave. With "boardone" the link would take it for
  // another person and stay out of the channel.
  Say(":boardone_!u@h JOIN #gabline");
  b->Pass(false);
  EXPECT_TRUE(b->LinkUp());
  EXPECT_THAT(Log(), HasSubstr("Joined #gabline"));
  EXPECT_THAT(Log(), Not(HasSubstr("sekrit-pw")));
}

TEST_F(BridgeFixture, LocalLinesGoToTheChannelAndNothingElseDoes) {
  auto b = Joined();
  Present(5, "Bob");
  // Byte 0x82 is e acute in CP437, and it must leave as the UTF-8 pair c3 a9.
  FromNode({PublicHeader(5, "Bob"), "Hello caf\x82", "second"});
  FromNode({"^[^@Node  5@^]^ - Bob hugs Sue"});
  FromNode({"}[}@Node 7@}]}- {Sally{:a companion line"});
  FromNode({NetworkHeader("IRC", "alice"), "from another bridge"});
  FromNode({"Bob (node 5) winks at you"});
  // This has the shape of any public line; only the bridge's own node number in the header sets it
  // apart.
  FromNode({PublicHeader(kBridgeNode, "#gabline"), "own node"});
  b->Pass(true);
  EXPECT_THAT(server.TakeSent(),
              ElementsAre("PRIVMSG #gabline :<Bob@Board One> Hello caf\xc3\xa9",
                          "PRIVMSG #gabline :<Bob@Board One> second",
                          "PRIVMSG #gabline :\1ACTION <Bob@Board One> Bob hugs Sue\1"));
  EXPECT_THAT(Log(), HasSubstr("was dropped: Bob (node 5) winks at you"));
  NodeSession reader(t.door);
  EXPECT_TRUE(FindAll(reader, "PU*.50").empty());  // every file read and removed
}

TEST_F(BridgeFixture, ChannelLinesReachEveryPresentNodeButLockedOnes) {
  auto b = Joined();
  Present(3, "Ann");
  Present(5, "Bob");
  Present(9, "Cy");
  // The file name puts the node that locks first and the node locked out after the dot.
  t.dir.Write("9LOC.50", "locked out\r\n");  // Cy locked out the bridge
  Say(":alice!u@h PRIVMSG #gabline :hi all");
  Say(":boardtwo!u@h PRIVMSG #gabline :<Sue@Board Two> hello");
  Say(":boardtwo!u@h PRIVMSG #gabline :\1ACTION <Sue@Board Two> Sue waves\1");
  Say(":alice!u@h PRIVMSG #gabline :\1ACTION grins\1");
  // A CTCP request other than ACTION ends in the link and never becomes a message event.
  Say(":alice!u@h PRIVMSG #gabline :\1VERSION\1");
  Say(":boardone!u@h PRIVMSG #gabline :an echo of our own");
  Say(":alice!u@h PRIVMSG boardone :a private word to the bridge's nick");
  // A second bridge of this same room sent a local line out: not again.
  Say(":boardalt!u@h PRIVMSG #gabline :<Bob@Board One> said here already");
  b->Pass(false);
  const auto want = std::vector<std::vector<std::string>>{
      {"}[} ~Net~ @IRC@}]} |alice| : ", "hi all"},
      {"}[} ~Net~ @Board Two@}]} |Sue| : ", "hello"},
      {"^[^@Net Board Two@^]^ - Sue waves"},
      {"^[^@Net IRC@^]^ - alice grins"},
  };
  EXPECT_EQ(Got(3), want);
  EXPECT_EQ(Got(5), want);
  EXPECT_TRUE(Got(9).empty());
  EXPECT_TRUE(Got(kBridgeNode).empty());   // never to itself
  EXPECT_TRUE(server.TakeSent().empty());  // nothing relayed back out
}

TEST_F(BridgeFixture, HostileChannelTextReachesCallersHarmless) {
  auto b = Joined();
  Present(3, "Ann");
  // The literal is split after \x03 because a hex escape takes in every hex digit that follows:
  // "\x034" would be read as one character.
  Say(":m|l^o{r}`~!u@h PRIVMSG #gabline :\x1b[2J\x03"
      "4,5red\x0f \x07\x01"
      "ok |x ~y~");
  Say(":x!u@h PRIVMSG #gabline :" + std::string(10000, 'z'));
  // A lone 0xff is not valid UTF-8. It comes out as y with diaeresis, which is 0x98 in CP437. The
  // board name imitates a node but still ends up under the Net header.
  Say(":x!u@h PRIVMSG #gabline :<Bob@Node  5> posing \xff");
  b->Pass(false);
  auto got = Got(3);
  ASSERT_EQ(got.size(), 3u);
  // In the nick, characters that act as display codes are replaced one for one: '|' by '!', '^' by
  // an apostrophe, braces by parentheses. The text after the header keeps its '|' and '~'.
  EXPECT_EQ(got[0],
            (std::vector<std::string>{"}[} ~Net~ @IRC@}]} |m!l'o(r)'-| : ", "red ok |x ~y~"}));
  // 18 lines of 70 carry 1260 of the 10000 characters; the rest is cut.
  ASSERT_EQ(got[1].size(), 19u);  // the header and 18 lines of 70
  for (size_t i = 1; i < got[1].size(); ++i) EXPECT_EQ(got[1][i], std::string(70, 'z'));
  EXPECT_EQ(got[2], (std::vector<std::string>{"}[} ~Net~ @Node  5@}]} |Bob| : ", "posing \x98"}));
  // The cast is needed because char may be signed, and a CP437 byte such as 0x98 would then count
  // as negative and fail the check.
  for (const auto& file : got)
    for (const auto& line : file)
      for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << line;
}

TEST_F(BridgeFixture, PrivateMessageIsAnsweredWithTheChannelsNames) {
  auto b = Joined();
  Present(4, "Ann");
  Say(":sue!u@h JOIN #gabline");
  Say(":alice!u@h QUIT :bye");
  // The join and the quit get a pass of their own, so the names are settled before the question is
  // read.
  b->Pass(false);
  FromNode({"^Private^ Message from ~Node~ @ 4 -@ }Ann :} ", "who is there?"});
  b->Pass(true);
  auto got = Got(4);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], "^Private^ Message from ~Node~ @ 50 -@ }#gabline :} ");
  EXPECT_EQ(got[0][1], "In #gabline: sue");
  EXPECT_TRUE(server.TakeSent().empty());
}

TEST_F(BridgeFixture, ALinkThatFailsIsToldOnceQueuedBoundedAndMadeAgain) {
  auto b = Joined();
  Present(5, "Bob");
  // Refusing new connections as well keeps the link down, so each retry fails and doubles the
  // wait.
  server.drop_link = true;
  server.refuse_open = true;
  b->Pass(false);
  EXPECT_FALSE(b->LinkUp());
  // Lines said while down wait, up to the bound (3 here).
  FromNode({PublicHeader(5, "Bob"), "one", "two", "three", "four"});
  b->Pass(true);
  // The newest line gives way when the queue is full: "four" is lost and the first three stay in
  // order.
  EXPECT_EQ(b->Queue().size(), 3u);
  EXPECT_THAT(Log(), HasSubstr("3 local lines wait for the link"));
  // Tries again after 5 s, then 10 s, then 20 s.
  const int opens = server.opens;
  // The link failed at 0, so the first retry is due at 5000 ms. At 4900 nothing happens; at 5100
  // an open is refused and sets the next one for 15100. At 14100 it is still too early, and at
  // 15200 the link opens.
  t.clock.Advance(4900);
  b->Pass(false);
  EXPECT_EQ(server.opens, opens);
  t.clock.Advance(200);
  b->Pass(false);
  EXPECT_EQ(server.opens, opens + 1);
  t.clock.Advance(9000);
  b->Pass(false);
  EXPECT_EQ(server.opens, opens + 1);
  t.clock.Advance(1100);
  server.refuse_open = false;
  server.Welcome("boardone", "#gabline");
  b->Pass(false);
  b->Pass(false);
  EXPECT_TRUE(b->LinkUp());
  auto sent = server.TakeSent();
  // Only the last three lines are compared, since the new registration and JOIN come before them.
  EXPECT_THAT(
      std::vector<std::string>(sent.end() - 3, sent.end()),
      ElementsAre("PRIVMSG #gabline :<Bob@Board One> one", "PRIVMSG #gabline :<Bob@Board One> two",
                  "PRIVMSG #gabline :<Bob@Board One> three"));
  EXPECT_THAT(Log(), HasSubstr("1 local lines were dropped while the link was down"));
  // The room heard once that the link went and once that it came back.
  auto got = Got(5);
  // The refused retry in between adds no notice, because IrcLink reports a link as down only if it
  // had reached the channel.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_THAT(got[0][0], HasSubstr("The link to the IRC network is down"));
  EXPECT_THAT(got[1][0], HasSubstr("The link to the IRC network is back"));
}

TEST_F(BridgeFixture, ThePresenceFileTellsTheLinksStateForTheViewAndW) {
  auto link = [this] {
    return ParsePresenceFile(SplitLines(t.dir.Read("NOD." + std::to_string(kBridgeNode))));
  };
  server.refuse_open = true;
  auto b = Make();
  b->Pass(true);
  PresenceFile file = link();
  ASSERT_TRUE(file.has_link);
  EXPECT_EQ(file.presence.alias, "#gabline");
  EXPECT_FALSE(file.link.linked);
  EXPECT_EQ(file.link.reason, "connection refused");
  EXPECT_EQ(file.link.server, "irc.test:6667");
  EXPECT_EQ(file.link.channel, "#gabline");
  const int64_t down_since = file.link.since;
  EXPECT_GT(down_since, 0);

  // Six seconds is past the first retry wait of five, so the next pass opens the link. The state's
  // time is kept in seconds, hence down_since + 6 below.
  t.clock.Advance(6000);
  server.refuse_open = false;
  server.Welcome("boardone", "#gabline", "alice bob");
  b->Pass(false);
  b->Pass(false);
  file = link();
  EXPECT_TRUE(file.link.linked);  // told at once
  EXPECT_EQ(file.link.reason, "");
  EXPECT_EQ(file.link.since, down_since + 6);
  EXPECT_EQ(file.link.names, (std::vector<std::string>{"alice", "bob"}));

  // Names that come and go are told at most once a second.
  Say(":carol!u@h JOIN #gabline");
  b->Pass(false);
  // Carol has joined, but the file was written within the same second and still counts two. WaitMs
  // must then be short enough to bring the bridge back for the late write.
  EXPECT_EQ(link().link.name_count, 2);
  EXPECT_LE(b->WaitMs(), int(Bridge::kLinkStateMs));
  t.clock.Advance(Bridge::kLinkStateMs);
  b->Pass(false);
  EXPECT_EQ(link().link.name_count, 3);

  server.drop_link = true;
  server.refuse_open = true;
  b->Pass(false);
  file = link();
  EXPECT_FALSE(file.link.linked);
  EXPECT_EQ(file.link.reason, "the server closed the connection");
}

TEST_F(BridgeFixture, AServerThatNeverGreetsOrReadsIsLeftAndLogged) {
  server.never_reads = true;
  auto b = Make();
  Present(5, "Bob");
  b->Pass(true);
  FromNode({PublicHeader(5, "Bob"), "waiting"});
  b->Pass(true);
  EXPECT_EQ(b->Queue().size(), 1u);
  EXPECT_THAT(Log(), HasSubstr("1 local lines wait for the link"));
  // The limit counts as reached at exactly this many seconds, so no extra millisecond is needed.
  t.clock.Advance(int64_t(config.register_seconds) * 1000);
  b->Pass(false);
  EXPECT_THAT(Log(), HasSubstr("did not greet"));
  EXPECT_TRUE(Got(5).empty());  // it never was up: nothing to tell the room
}

TEST_F(BridgeFixture, ASilentServerIsPingedThenLeft) {
  auto b = Joined();
  // The ping goes out after one quiet period and the link is given up after two, both counted from
  // the last line heard and not from the ping.
  t.clock.Advance(IrcLink::kQuietMs);
  b->Pass(false);
  EXPECT_THAT(server.TakeSent(), ElementsAre("PING :irc.test"));
  // Waiting for the answer is no busy loop.
  EXPECT_EQ(b->WaitMs(), Bridge::kSearchMs);
  t.clock.Advance(IrcLink::kQuietMs);
  b->Pass(false);
  EXPECT_FALSE(b->LinkUp());
  EXPECT_THAT(Log(), HasSubstr("the server stopped answering"));
}

TEST_F(BridgeFixture, AFullConnectionKeepsLinesQueuedWithoutSpinning) {
  auto b = Joined();
  server.never_reads = true;
  // HasRoom asks for fewer than kMaxUnsent bytes, so exactly this many already means full.
  server.unsent = IrcLink::kMaxUnsent;
  FromNode({PublicHeader(5, "Bob"), "1", "2"});
  b->Pass(true);
  EXPECT_EQ(b->Queue().size(), 2u);
  EXPECT_GT(b->WaitMs(), 0);
  EXPECT_THAT(Log(), HasSubstr("2 local lines wait for the link"));
  server.never_reads = false;
  server.unsent = 0;
  b->Pass(false);
  EXPECT_EQ(server.TakeSent().size(), 2u);
}

TEST_F(BridgeFixture, PacesWhatItSends) {
  // The pacing is set before Joined makes the bridge. Registration does not use up the burst: the
  // clock has not moved since, and two lines still go out at once. One more follows per interval,
  // which leaves the fourth line queued.
  config.send_burst = 2;
  config.send_interval_ms = 1000;
  auto b = Joined();
  FromNode({PublicHeader(5, "Bob"), "1", "2", "3", "4"});
  b->Pass(true);
  EXPECT_EQ(server.TakeSent().size(), 2u);
  EXPECT_EQ(b->WaitMs(), 1000);
  t.clock.Advance(1000);
  b->Pass(false);
  EXPECT_EQ(server.TakeSent().size(), 1u);
}

TEST_F(BridgeFixture, NetworkLinesAreMaskedAndKeptForLateJoiners) {
  t.door.sysop.RecentLines = 10;
  auto b = Joined();
  Present(3, "Ann");
  // The words are set after the bridge has joined, so the test also shows that a running bridge
  // picks up a changed list.
  t.door.sysop.MaskedWords = {"darn"};
  Say(":alice!u@h PRIVMSG #gabline :darn it");
  b->Pass(false);
  auto got = Got(3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][1], "**** it");
  RecentRecord record;
  ASSERT_TRUE(ReadRecent(*t.door.io.fs, t.door.door_dir, record).ok());
  ASSERT_EQ(record.entries.size(), 1u);
  EXPECT_EQ(record.entries[0].node, kBridgeNode);
  // The kept entry equals what Ann's node received, header and masking included, so a late joiner
  // reads the same text.
  EXPECT_EQ(record.entries[0].lines, got[0]);
}

}  // namespace
}  // namespace gabline
