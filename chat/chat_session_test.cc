#include "chat/chat_session.h"

#include <gtest/gtest.h>

#include "chat/chat_fixture_test.h"
#include "chat/chat_io.h"
#include "chat/idle_loop.h"
#include "chat/who_help.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class ChatSessionTest : public ::testing::Test, public ChatFixture {
 protected:
  ChatSessionTest() { MakePlain(); }
};

TEST_F(ChatSessionTest, IdleAtThePromptPastTheTimeEndsTheVisit) {
  t.door.session.TimeLeft = 3;
  t.door.session.TimeLeftNow = 3;
  WritePresenceFile(chat, chat.Alias);
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_THROW(CommandPrompt(chat), DoorEnded);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("Sorry, but your time has expired!"), std::string::npos);
  // Not at once: only when the minutes ran out while the caller idled.
  EXPECT_GE(t.clock.MonotonicMs() - start, 60'000);
}

TEST_F(ChatSessionTest, IdleAtThePromptEndsOnTheSecondsAChecksEverySecondWould) {
  // 14:30:05 with 3 minutes left: two minute boundaries later, at 14:32:00,
  // one is left and the time is up.
  t.door.session.TimeLeft = 3;
  t.door.session.TimeLeftNow = 3;
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_THROW(IdleUntilKey(chat), DoorEnded);
  EXPECT_NE(t.channel.TakeSent().find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_GE(t.clock.MonotonicMs() - start, 115'000);
  EXPECT_LT(t.clock.MonotonicMs() - start, 116'000);
}

TEST_F(ChatSessionTest, TheKeyboardTimeOutAtTheIdlePromptComesOnTheSecondPastTheLimit) {
  t.door.session.TimeLeft = 60;
  t.door.session.TimeLeftNow = 60;
  t.door.settings.InactivityLimit = 90;
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_THROW(IdleUntilKey(chat), DoorEnded);
  EXPECT_NE(t.channel.TakeSent().find("Keyboard timeout after 1.50 minutes"), std::string::npos);
  // 91 seconds idle, then the 3-second pause of the announcement.
  EXPECT_GE(t.clock.MonotonicMs() - start, 94'000);
  EXPECT_LT(t.clock.MonotonicMs() - start, 95'000);
}

TEST_F(ChatSessionTest, AMessageForAnIdleCallerIsShownAndThePromptFollows) {
  Put("PU101010.5", "}[} ~Node~  @ 3@}]} |Sue| : \r\nhi\r\n");
  EXPECT_FALSE(IdleUntilKey(chat));
  // Held for the prompt the visit prints below it, so both go out in one
  // write.
  EXPECT_EQ(t.channel.TakeSent(), "");
  ChatPrint(chat, "Command: ", 14, false);
  chat.shown.reset();
  EXPECT_EQ(t.channel.TakeSent(), "\r\n[ Node   3] Sue : \r\nhi\r\nCommand: ");
  EXPECT_FALSE(Has("PU101010.5"));
  t.channel.Type("w");
  EXPECT_TRUE(IdleUntilKey(chat));
  EXPECT_EQ(t.door.input.KeyString, "w");
}

TEST_F(ChatSessionTest, ACompanionLineComesWhileTheCallerIdles) {
  WritePresenceFile(chat, chat.Alias);
  Put("5.ART", "7\r\nSally\r\n3\r\nhi %\r\nhi %\r\nhi %\r\n");
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_FALSE(IdleUntilKey(chat));
  ASSERT_EQ(Matching("PU", ".5").size(), 1u);
  EXPECT_EQ(Get(Matching("PU", ".5")[0]), "}[}@Node 7@}]}- {Sally{:hi Bob\r\n");
  // One chance in 3000 every 100 ms of idle time.
  EXPECT_GT(t.clock.MonotonicMs() - start, 1000);
}

TEST(DrawsDueTest, IdleTimeBecomesDrawsAndTheRestCarriesOver) {
  IdlePace pace;
  pace.last_draw_ms = 1000;
  EXPECT_EQ(DrawsDue(pace, 1000), 0);
  EXPECT_EQ(DrawsDue(pace, 1250), 2);
  EXPECT_EQ(DrawsDue(pace, 1300), 1);                     // the 50 ms left over count
  EXPECT_EQ(DrawsDue(pace, 1300 + 3600'000 * 5), 36000);  // at most an hour's worth
  EXPECT_EQ(DrawsDue(pace, 1300 + 3600'000 * 5 + 99), 0);
}

TEST_F(ChatSessionTest, CommandKeysInEitherCaseAndTWithoutLovelink) {
  t.door.input.KeyString = "t";
  EXPECT_FALSE(DispatchCommand(chat));
  t.door.input.KeyString = "x";
  EXPECT_FALSE(DispatchCommand(chat));
  t.door.input.KeyString = "\r";
  EXPECT_FALSE(DispatchCommand(chat));
  t.door.input.KeyString = "u";
  t.channel.Type("\r");
  EXPECT_TRUE(DispatchCommand(chat));
  EXPECT_NE(t.channel.TakeSent().find("Enter Node # To UnLock"), std::string::npos);
}

TEST_F(ChatSessionTest, ListingOf16PagesAfter15) {
  for (int k = 1; k <= 16; ++k) Present(k + 20, "Ghost" + std::to_string(k));
  t.channel.Type("\r");
  ListPresent(chat);
  const std::string sent = t.channel.TakeSent();
  size_t press = sent.find("Press");
  ASSERT_NE(press, std::string::npos);
  EXPECT_LT(sent.find("Ghost15"), press);
  EXPECT_GT(sent.find("Ghost16"), press);
  EXPECT_GT(sent.find("Other People In Gabline"), press);
  EXPECT_EQ(Count(sent, "Press"), 1u);
}

TEST_F(ChatSessionTest, ListingOfExactly15EndsWithAPageOfTheTitleAlone) {
  for (int k = 1; k <= 15; ++k) Present(k, "Ghost" + std::to_string(k));
  t.channel.Type("\r");
  ListPresent(chat);
  const std::string sent = t.channel.TakeSent();
  size_t press = sent.find("Press");
  ASSERT_NE(press, std::string::npos);
  EXPECT_LT(sent.find("Ghost15"), press);
  EXPECT_NE(sent.find("Other People In Gabline", press), std::string::npos);
}

TEST_F(ChatSessionTest, AnEmptyPresenceFileIsPassedOver) {
  Put("NOD.3", "");
  Present(4, "Zed");
  ListPresent(chat);
  EXPECT_EQ(t.channel.TakeSent(), "Node: 4 - Zed From Town\r\n");
}

TEST_F(ChatSessionTest, QuitRemovesPresenceAndOwnLockouts) {
  WritePresenceFile(chat, chat.Alias);
  Put("5LOC.3", "locked out\r\n");
  Put("3LOC.5", "locked out\r\n");
  EXPECT_THROW(QuitChat(chat), DoorEnded);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"3LOC.5"}));
}

TEST_F(ChatSessionTest, AVisitFromTheBriefScreenToQuit) {
  Put("brief.asc", "Welcome to the chat\r\n");
  Put("PU000000.5", "left for an earlier caller\r\n");
  Present(3, "Sue");
  t.channel.Type("\r\rBob  \r\rq");
  EXPECT_THROW(ChatVisit(chat), DoorEnded);
  EXPECT_EQ(chat.Alias, "Bob");
  const std::string sent = t.channel.TakeSent();
  const std::vector<std::string> in_order = {
      "Welcome to the chat",
      std::string(76, '='),
      "Gabline",
      "Enter Alias to Use Here : ",
      "Other People In Gabline",
      "Node: 3 - Sue From Town",
      "Node: 5 - Bob From Springfield",
      "Command [?]: ",
  };
  size_t pos = 0;
  for (const auto& text : in_order) {
    size_t found = sent.find(text, pos);
    ASSERT_NE(found, std::string::npos) << text;
    pos = found + text.size();
  }
  // The earlier caller's message went before the alias prompt; the quit
  // took the presence file. The node's lock file (taken by the visit, as
  // the door's start-up takes it) is never removed.
  EXPECT_EQ(sent.find("left for an earlier caller"), std::string::npos);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"NOD.3", "NODE5.LCK", "brief.asc"}));
}

}  // namespace
}  // namespace gabline
