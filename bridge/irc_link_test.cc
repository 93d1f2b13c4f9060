#include "bridge/irc_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/scripted_irc_test_support.h"

namespace gabline {
namespace {

using ::testing::Contains;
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

}  // namespace
}  // namespace gabline
