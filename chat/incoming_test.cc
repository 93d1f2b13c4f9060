#include "chat/incoming.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "chat/chat_fixture_test.h"
#include "nodes/message_intake.h"
#include "nodes/node_files.h"
#include "session/sysop_log.h"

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
  std::string Path(const std::string& name) const { return t.dir.path() + "/" + name; }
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

TEST_F(IncomingTest, HostileFilesAreTakenAwayLoggedAndThePlainOneStillShown) {
  PlantHostileMessageFiles(4);
  ASSERT_EQ(mkdir(Path("PU000004.4").c_str(), 0770), 0);
  Put("PU000005.4", "a real line\r\n");

  EXPECT_TRUE(ShowIncoming(chat));
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("a real line"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("TARGET"), std::string::npos) << sent;
  // Only the names went: the link's target is as it was.
  EXPECT_EQ(Get("secret"), "TARGET TEXT");
  EXPECT_EQ(Matching("PU", ".4"), std::vector<std::string>{"PU000004.4"});
  const std::string log = Get(kSysopLogName);
  for (const char* line :
       {"PU000001.4 is a symbolic link: removed unread", "PU000002.4 is a FIFO: removed unread",
        "PU000003.4 is larger than 64 KB: removed unread"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // A directory is no file a search finds: it stays, and nothing more is said.
  EXPECT_FALSE(ShowIncoming(chat));
  EXPECT_EQ(Get(kSysopLogName), log);
}

}  // namespace
}  // namespace gabline
