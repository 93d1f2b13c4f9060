#include "bridge/irc_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/scripted_irc_test_support.h"

namespace gabline {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A link on a scripted server, with what it tells recorded.
struct ScriptedLink {
  ScriptedLink() {
    config.server.host = "irc.test";
    config.channel = "#gabline";
    config.nick = "boardone";
    config.reconnect_seconds = 5;
    IrcLinkEvents events;
    events.message = [this](const std::string& nick, const std::string& text, bool) {
      messages.push_back(nick + ": " + text);
    };
    events.up = [] {};
    events.down = [this](const std::string& reason) { downs.push_back(reason); };
    events.joined = [](const std::string&) {};
    events.left = [](const std::string&) {};
    events.log = [this](const std::string& text) { log.push_back(text); };
    link = std::make_unique<IrcLink>(
        config, std::make_unique<testing::ScriptedIrcConnection>(server), events);
  }
  // Registers and joins the channel, forgetting what was said on the way.
  void Join() {
    server.Welcome("boardone", "#gabline");
    link->Step(now);
    link->Step(now);
    EXPECT_TRUE(link->InChannel());
    server.TakeSent();
    log.clear();
  }
  void Hear(const std::string& line) {
    server.to_bridge.push_back(line);
    link->Step(now);
  }
  bool Logged(const std::string& needle) const {
    for (const std::string& line : log)
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }

  BridgeConfig config;
  testing::ScriptedIrcServer server;
  std::unique_ptr<IrcLink> link;
  std::vector<std::string> log, messages, downs;
  int64_t now = 1000;
};

// What hostile or broken servers send: numerics and commands with fewer
// parameters than their handler needs. Each is ignored and logged, the link
// stays in its channel and answers nothing.
TEST(IrcLinkTest, AMessageWithTooFewParametersIsIgnoredAndLogged) {
  struct Case {
    const char* line;
    const char* logged;
  };
  const Case cases[] = {
      {":srv 471", "471 with 0 of the 2 parameters it needs ignored"},
      {":srv 403", "403 with 0 of the 2"},
      {":srv 473", "473 with 0 of the 2"},
      {":srv 474", "474 with 0 of the 2"},
      {":srv 475", "475 with 0 of the 2"},
      {":srv 474 boardone", "474 with 1 of the 2"},
      {":srv 353", "353 with 0 of the 3"},
      {":srv 353 boardone =", "353 with 2 of the 3"},
      {":srv 001", "001 with 0 of the 1"},
      {":srv 433", "433 with 0 of the 2"},
      {":srv 432 *", "432 with 1 of the 2"},
      {"PING", "PING with 0 of the 1"},
      {":alice!u@h JOIN", "JOIN with 0 of the 1"},
      {":alice!u@h PART", "PART with 0 of the 1"},
      {":alice!u@h KICK #gabline", "KICK with 1 of the 2"},
      {":alice!u@h NICK", "NICK with 0 of the 1"},
      {":alice!u@h PRIVMSG", "PRIVMSG with 0 of the 2"},
      {":alice!u@h PRIVMSG #gabline", "PRIVMSG with 1 of the 2"},
      {"@tag=1 :srv 471 ", "471 with 0 of the 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptedLink l;
    l.Join();
    l.Hear(c.line);
    EXPECT_TRUE(l.link->InChannel());
    EXPECT_TRUE(l.Logged(c.logged)) << (l.log.empty() ? "nothing logged" : l.log.front());
    EXPECT_TRUE(l.server.TakeSent().empty());
    EXPECT_TRUE(l.messages.empty());
    EXPECT_TRUE(l.downs.empty());
    // Still working: the next whole message is handled.
    l.Hear(":alice!u@h PRIVMSG #gabline :hello");
    EXPECT_THAT(l.messages, Contains("alice: hello"));
  }
}

// The messages that need no parameter are handled without one.
TEST(IrcLinkTest, QuitAndErrorNeedNoParameter) {
  ScriptedLink l;
  l.Join();
  l.Hear(":alice!u@h QUIT");
  EXPECT_TRUE(l.link->InChannel());
  EXPECT_FALSE(l.Logged("ignored"));
  l.Hear("ERROR");
  EXPECT_FALSE(l.link->InChannel());
  EXPECT_TRUE(l.Logged("the server said"));
}

TEST(IrcLinkTest, ARefusedJoinOfTheChannelIsRetriedWithOrWithoutAReason) {
  ScriptedLink l;
  l.Join();
  l.Hear(":srv 471 boardone #other :Channel is full");  // not the bridge's channel
  EXPECT_TRUE(l.log.empty());
  l.Hear(":srv 474 boardone #gabline");
  EXPECT_TRUE(l.Logged("Cannot join #gabline: no reason given (474); trying again in 10 s"));
  l.Hear(":srv 471 boardone #gabline :Channel is full");
  EXPECT_TRUE(l.Logged("Cannot join #gabline: Channel is full (471)"));
}

// A server that sends nothing but short messages cannot fill the log.
TEST(IrcLinkTest, ShortMessagesAreLoggedABoundedNumberOfTimes) {
  ScriptedLink l;
  l.Join();
  for (int i = 0; i < 1000; ++i) l.server.to_bridge.push_back(":srv 471");
  l.link->Step(l.now);
  EXPECT_EQ(l.log.size(), size_t(IrcLink::kShortMessagesLogged) + 1);
  EXPECT_THAT(l.log.back(), HasSubstr("ignored without a line"));
  EXPECT_TRUE(l.link->InChannel());
}

// A server that sends pings and never reads: the pongs pile up to the one
// bound of what waits for the server, then the link is dropped, logged
// with the figures, and made again after the backoff.
TEST(IrcLinkTest, RepliesToAServerThatNeverReadsAreBoundedAndDropTheLink) {
  ScriptedLink l;
  l.Join();
  l.server.never_reads = true;
  for (int i = 0; i < 10000; ++i) l.server.to_bridge.push_back("PING :" + std::string(400, 'p'));
  l.link->Step(l.now);
  EXPECT_FALSE(l.link->InChannel());
  EXPECT_LE(l.server.unsent, IrcLink::kMaxUnsent + 512);
  EXPECT_TRUE(l.Logged("IRC link to irc.test lost: "));
  EXPECT_TRUE(
      l.Logged(" bytes wait to be sent to the server, past the bound of 8192 (it does "
               "not read what it is sent); trying again in 5 s"));
  EXPECT_THAT(l.downs, ::testing::SizeIs(1));
  // Made again after the backoff, on a connection that starts empty.
  const int opens = l.server.opens;
  l.server.unsent = 0;
  l.server.never_reads = false;
  l.server.to_bridge.clear();
  l.link->Step(l.now + 4999);
  EXPECT_EQ(l.server.opens, opens);
  l.link->Step(l.now + 5000);
  EXPECT_EQ(l.server.opens, opens + 1);
}

// Lines sent to a server that then says nothing: unconfirmed for 30 s, they
// bring a ping; unanswered for 30 s more, the link is dropped and the lines
// are counted as possibly lost. All on the link's clock.
TEST(IrcLinkTest, LinesSentToASilentServerBringAPingThenTheDropAndTheirCount) {
  ScriptedLink l;
  l.Join();
  for (int i = 0; i < 7; ++i) l.link->Send("PRIVMSG #gabline :line " + std::to_string(i));
  EXPECT_EQ(l.link->Unconfirmed(), 7);
  l.server.TakeSent();
  EXPECT_EQ(l.link->NextDueMs(), l.now + IrcLink::kAnswerMs);
  l.link->Step(l.now + IrcLink::kAnswerMs - 1);
  EXPECT_TRUE(l.server.TakeSent().empty());
  l.link->Step(l.now + IrcLink::kAnswerMs);
  EXPECT_THAT(l.server.TakeSent(), ElementsAre("PING :irc.test"));
  EXPECT_EQ(l.link->NextDueMs(), l.now + 2 * IrcLink::kAnswerMs);
  l.link->Step(l.now + 2 * IrcLink::kAnswerMs - 1);
  EXPECT_TRUE(l.link->InChannel());
  l.link->Step(l.now + 2 * IrcLink::kAnswerMs);
  EXPECT_FALSE(l.link->InChannel());
  EXPECT_TRUE(l.Logged("lost: the server did not answer a ping within 30 s"));
  EXPECT_TRUE(
      l.Logged("7 lines sent since the server last said anything (60 s before) may be "
               "lost"));
}

// A server that answers confirms what was sent: no ping, nothing counted.
TEST(IrcLinkTest, AnythingTheServerSaysConfirmsTheLinesSent) {
  ScriptedLink l;
  l.Join();
  l.link->Send("PRIVMSG #gabline :one");
  l.server.TakeSent();
  l.server.to_bridge.push_back(":alice!u@h PRIVMSG #gabline :hi");
  l.link->Step(l.now + 20000);
  EXPECT_EQ(l.link->Unconfirmed(), 0);
  l.link->Step(l.now + 20000 + IrcLink::kAnswerMs);
  EXPECT_TRUE(l.server.TakeSent().empty());  // quiet for 30 s with nothing unconfirmed
  l.link->Step(l.now + 20000 + IrcLink::kQuietMs);
  EXPECT_THAT(l.server.TakeSent(), ElementsAre("PING :irc.test"));
}

// NAMES replies of ever new names: at most kMaxNames are kept, the cap is
// logged once.
TEST(IrcLinkTest, TheNamesOfTheChannelAreCapped) {
  ScriptedLink l;
  l.Join();
  for (int reply = 0; reply < 300; ++reply) {
    std::string names;
    for (int i = 0; i < 20; ++i) names += " n" + std::to_string(reply) + "_" + std::to_string(i);
    l.server.to_bridge.push_back(":srv 353 boardone = #gabline :" + names);
  }
  for (int i = 0; i < 100; ++i)
    l.server.to_bridge.push_back(":j" + std::to_string(i) + "!u@h JOIN #gabline");
  l.link->Step(l.now);
  EXPECT_EQ(l.link->Names().size(), IrcLink::kMaxNames);
  EXPECT_EQ(l.log.size(), 1u);
  EXPECT_THAT(l.log.front(), HasSubstr("more than 1000 names"));
  EXPECT_TRUE(l.link->InChannel());
}

// A server that drops the link as soon as it is in: the backoff doubles
// (5, 10, 20 s) and starts again from the first only after a link that
// stayed up for a minute.
TEST(IrcLinkTest, TheBackoffStartsAgainOnlyAfterAMinuteUp) {
  ScriptedLink l;
  std::vector<int64_t> waits;
  for (int round = 0; round < 4; ++round) {
    l.server.Welcome("boardone", "#gabline");
    const int opens = l.server.opens;
    while (l.server.opens == opens) l.link->Step(l.now += 100);
    waits.push_back(l.now);
    l.link->Step(l.now);
    ASSERT_TRUE(l.link->InChannel());
    l.server.drop_link = true;
    l.link->Step(l.now += 100);
    ASSERT_FALSE(l.link->InChannel());
  }
  // Each drop 100 ms after the open, each new open found by steps of 100 ms.
  EXPECT_EQ(waits[1] - waits[0], 5000 + 100);
  EXPECT_EQ(waits[2] - waits[1], 10000 + 100);
  EXPECT_EQ(waits[3] - waits[2], 20000 + 100);
  // Up for a minute this time: the next wait is the first again.
  l.server.Welcome("boardone", "#gabline");
  while (!l.link->InChannel()) l.link->Step(l.now += 100);
  l.link->Step(l.now += IrcLink::kSteadyMs);
  l.server.drop_link = true;
  l.link->Step(l.now += 100);
  EXPECT_THAT(l.log.back(), HasSubstr("lost: the server closed the connection; trying again in "
                                      "5 s"));
}

}  // namespace
}  // namespace gabline
