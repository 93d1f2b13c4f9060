#include "chat/incoming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "chat/chat_fixture_test.h"
#include "chat/node_files.h"

namespace gabline {
namespace {

class IncomingTest : public ::testing::Test, public ChatFixture {
 protected:
  IncomingTest() {
    MakePlain();
    t.door.session.NodeNumber = 4;
    sender_door.MakeRemoteAnsiCaller();
    sender_door.door.session.NodeNumber = 3;
    sender_door.door.door_dir = t.dir.path();
  }
  // Node 3 writes one message to node 4 at the sender's clock.
  void Send(const std::string& text) { ASSERT_TRUE(WriteMessageFile(sender, "4", {text})); }

  testing::TestDoor sender_door;
  ChatSession sender{sender_door.door};
};

TEST_F(IncomingTest, NothingWaitingShowsNothing) {
  EXPECT_FALSE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "");
}

TEST_F(IncomingTest, TenWaitingFilesAreShownInOrderEachAfterALineFeedAndAllGone) {
  std::string expected;
  for (int i = 0; i < 10; ++i) {
    // Some in the same second, some a second apart.
    if (i % 3 == 0) sender_door.clock.Advance(1000);
    Send("message " + std::to_string(i));
    expected += "\r\nmessage " + std::to_string(i) + "\r\n";
  }
  ASSERT_EQ(Matching("PU", ".4").size(), 10u);
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), expected);
  EXPECT_TRUE(Matching("PU", ".4").empty());
}

TEST_F(IncomingTest, EveryLineOfAFileIsShownAndLfAloneIsALineEnd) {
  Put("PU101010.4", "}[} ~Node~  @ 3@}]} |Sue| : \r\nhello\nthere");
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\n[ Node   3] Sue : \r\nhello\r\nthere\r\n");
}

TEST_F(IncomingTest, OrderHoldsAcrossMidnightAndAfterTheReaderTookAClashedName) {
  sender_door.clock.Set(LocalTime{2026, 3, 3, 23, 59, 59, 2});
  Send("before midnight");
  sender_door.clock.Set(LocalTime{2026, 3, 4, 0, 0, 0, 3});
  Send("at midnight");
  // The reader takes both; the sender writes again in the same second, so
  // the freed name is taken again.
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\nbefore midnight\r\n\r\nat midnight\r\n");
  Send("same second");
  Send("same second, clash");
  sender_door.clock.Advance(1000);
  Send("a second later");
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(),
            "\r\nsame second\r\n\r\nsame second, clash\r\n\r\na second later\r\n");
}

TEST_F(IncomingTest, NamesAcrossMidnightAreShownByAgeNotByName) {
  sender_door.clock.Set(LocalTime{2026, 3, 3, 23, 59, 59, 2});
  Send("first");
  sender_door.clock.Set(LocalTime{2026, 3, 4, 0, 0, 0, 3});
  Send("second");
  EXPECT_THAT(FindAll(chat, "PU*.4"), ::testing::ElementsAre("PU235959.4", "PU000000.4"));
}

TEST_F(IncomingTest, HeardNamesAreShownInTheOrderASearchGivesEachOnceAndTheGoneDropped) {
  std::vector<std::string> written;
  for (int i = 0; i < 4; ++i) {
    if (i == 2) sender_door.clock.Advance(1000);
    Send("message " + std::to_string(i));
  }
  // The sender's clash names sort by stamp, not as heard: heard out of
  // order, twice (a datagram and a file event), and one never there.
  std::vector<std::string> by_search = FindAll(chat, "PU*.4");
  ASSERT_EQ(by_search.size(), 4u);
  t.door.heard.names = {by_search[3], by_search[1], "PU000000.4", by_search[0],
                        by_search[1], by_search[2], by_search[3]};
  EXPECT_EQ(HeardByAge(chat), by_search);
  EXPECT_TRUE(t.door.heard.names.empty());
  // A directory by a message's name is not one.
  std::filesystem::create_directory(t.dir.path() + "/PU999999.4");
  t.door.heard.names = {"PU999999.4"};
  EXPECT_TRUE(HeardByAge(chat).empty());
}

TEST_F(IncomingTest, OnlyTheHeardFilesAreShownAndASearchFindsTheRest) {
  Put("PU101010.4", "heard");
  Put("PU101011.4", "not heard");
  t.door.heard.names = {"PU101010.4", "PU101012.4"};
  EXPECT_TRUE(ShowHeardIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\nheard\r\n");
  EXPECT_FALSE(Has("PU101010.4"));
  // Everything heard was gone: nothing shown, no prompt again.
  t.door.heard.names = {"PU101010.4"};
  EXPECT_FALSE(ShowHeardIncoming(chat));
  // The fallback: a search shows what no one told of, and forgets the hints.
  t.door.heard.names = {"PU101010.4"};
  t.door.heard.overflow = true;
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\nnot heard\r\n");
  EXPECT_TRUE(t.door.heard.empty());
}

TEST_F(IncomingTest, AnEmptyFileJustMadeIsLookedAtAgainAndShownOnceWritten) {
  // Another program creates its file under the final name and writes it a
  // moment later; a file of ours written meanwhile is shown at once.
  Put("PU143005.4", "");
  EXPECT_FALSE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "");
  EXPECT_TRUE(Has("PU143005.4"));
  EXPECT_FALSE(UnwrittenDue(chat, t.clock.MonotonicMs()));
  // Written now: its stamp is its last change.
  Put("PU143005.4", "written late\r\n");
  t.clock.Advance(kUnwrittenLookAgainMs);
  ASSERT_TRUE(UnwrittenDue(chat, t.clock.MonotonicMs()));
  EXPECT_TRUE(ShowHeardIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\nwritten late\r\n");
  EXPECT_FALSE(Has("PU143005.4"));
  EXPECT_TRUE(chat.unwritten.names.empty());
}

TEST_F(IncomingTest, AnEmptyFileUnchangedForTwoSecondsIsShownBlankAndDeleted) {
  Put("PU143005.4", "");
  std::filesystem::last_write_time(
      chat.Path("PU143005.4"),
      std::filesystem::file_time_type::clock::now() - std::chrono::seconds(3));
  EXPECT_TRUE(ShowIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\n");
  EXPECT_FALSE(Has("PU143005.4"));
  EXPECT_TRUE(chat.unwritten.names.empty());
}

TEST_F(IncomingTest, AFileWaitingForALaterLookIsShownInItsPlaceAmongHeardOnes) {
  // Found empty, then written; a newer file is heard of before the look is
  // due: both are shown, the older first.
  Put("PU143005.4", "");
  EXPECT_FALSE(ShowIncoming(chat));
  Put("PU143005.4", "older\r\n");
  std::filesystem::last_write_time(
      chat.Path("PU143005.4"),
      std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(500));
  Put("PU143006.4", "newer\r\n");
  t.door.heard.Add("PU143006.4");
  EXPECT_TRUE(ShowHeardIncoming(chat));
  EXPECT_EQ(t.channel.TakeSent(), "\r\nolder\r\n\r\nnewer\r\n");
}

}  // namespace
}  // namespace gabline
