/*
 * Checks the sending side at three levels: the header and number functions alone, the art file
 * through SendArtLine, and the composer through typed input. The draw is tested by feeding it
 * evenly spread values, so the shares are exact. The tests with a session run as node 5, Bob, and
 * read the message files left in the fixture's directory.
 */
#include "chat/public_lines.h"

#include <gtest/gtest.h>

#include <map>

#include "chat/actions.h"
#include "chat/chat_fixture_test.h"
#include "chat/private_lockout.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "session/error_log.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;

TEST(HeaderTest, HeadersForNode5AndBobByteForByte) {
  EXPECT_EQ(PublicHeader(5, "Bob"), "}[} ~Node~  @ 5@}]} |Bob| : ");
  EXPECT_EQ(PrivateHeader(5, "Bob"), "^Private^ Message from ~Node~ @ 5 -@ }Bob :} ");
  EXPECT_EQ(ActionLine(5, "Bob hugs Sue tightly!"), "^[^@Node  5@^]^ - Bob hugs Sue tightly!");
  ArtFile art{"7", "Sally", 3, {}};
  EXPECT_EQ(CompanionLine(art, "hi %   ", "Bob  "), "}[}@Node 7@}]}- {Sally{:hi Bob");
}

TEST(ArtCountTest, ReadsTheLeadingNumberRounded) {
  // 2.5 and 3.5 together tell rounding halves to even from rounding them up, and "1e" shows that
  // an exponent mark without digits is ignored.
  const std::map<std::string, long> cases = {
      {"3", 3},   {" 4", 4},
      {"2.5", 2}, {"3.5", 4},
      {"3.4", 3}, {"5 lines", 5},
      {"abc", 0}, {"", 0},
      {"-2", -2}, {"1e1", 10},
      {"1e", 1},  {"+7", 7},
      {".", 0},   {"1e999", 1000000000},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(ArtCount(text), count) << '"' << text << '"';
}

// The share of each text line over evenly spread draws.
std::map<long, int> Shares(long count) {
  std::map<long, int> shares;
  // Takes the middle of 1200 equal slices, so no draw sits on a boundary. 1200 divides evenly by
  // 3, 4 and 5, which keeps the shares whole.
  for (int i = 0; i < 1200; ++i) ++shares[DrawArtLine((i + 0.5) / 1200, count)];
  return shares;
}

TEST(DrawArtLineTest, CountThreeMakesEachLineEquallyLikely) {
  EXPECT_EQ(Shares(3), (std::map<long, int>{{1, 400}, {2, 400}, {3, 400}}));
}

TEST(DrawArtLineTest, AboveThreeLineThreeIsTwiceAsLikely) {
  EXPECT_EQ(Shares(4), (std::map<long, int>{{1, 300}, {2, 300}, {3, 600}}));
  std::map<long, int> five = Shares(5);
  EXPECT_EQ(five[3], 2 * five[1]);
  EXPECT_EQ(five.count(5), 0u);  // line N is never chosen
}

TEST(DrawArtLineTest, CountNotANumberAlwaysChoosesLineThree) {
  EXPECT_EQ(Shares(0), (std::map<long, int>{{3, 1200}}));
}

class ArtLineTest : public ::testing::Test, public ChatFixture {
 protected:
  // Makes node 5 present itself, because a companion line also goes back to its sender.
  ArtLineTest() { WritePresenceFile(chat, chat.Alias); }
};

TEST_F(ArtLineTest, AnArtFileWithLfLineEndsSendsItsLineToEverybodyPresent) {
  Present(2);
  // Node 9 has locked out node 5; it is present below and must still get nothing.
  Put("9LOC.5", "locked out\r\n");
  Present(9);
  // The lower-case name must be found although ArtFileName gives "5.ART". Three texts match the
  // count of 3, so no draw can miss.
  Put("5.art", "7\nSally\n3\nhello %, how are you?  \nhi % and %\nbye\n");
  ASSERT_TRUE(SendArtLine(chat));
  const std::string got = Get("PU143005.5");
  EXPECT_EQ(got, Get("PU143005.2"));
  EXPECT_FALSE(Has("PU143005.9"));
  const std::vector<std::string> possible = {
      "}[}@Node 7@}]}- {Sally{:hello Bob, how are you?\r\n",
      "}[}@Node 7@}]}- {Sally{:hi Bob and Bob\r\n",
      "}[}@Node 7@}]}- {Sally{:bye\r\n",
  };
  EXPECT_NE(std::find(possible.begin(), possible.end(), got), possible.end()) << got;
}

TEST_F(ArtLineTest, ALineTheDrawCannotFindSendsNothingAndIsLogged) {
  // Count 2 with two text lines: a draw of 0 stands for line 3.
  Put("5.ART", "7\r\nSally\r\n2\r\none\r\ntwo\r\n");
  int sent = 0, failed = 0;
  for (int seed = 0; seed < 40; ++seed) {
    chat.chance = Chance(uint32_t(seed));
    bool ok = SendArtLine(chat);
    ok ? ++sent : ++failed;
    for (const auto& n : Matching("PU", ".5")) std::filesystem::remove(chat.Path(n));
  }
  EXPECT_GT(sent, 0);
  EXPECT_GT(failed, 0);
  // 62 is the number logged for kErrInputPastEnd.
  EXPECT_NE(Get(kErrorLogName).find("62"), std::string::npos);
  EXPECT_NE(Get(kSysopLogName).find("5.ART"), std::string::npos);
}

TEST_F(ArtLineTest, AShortArtFileSendsNothing) {
  Put("5.ART", "7\r\nSally\r\n");
  EXPECT_FALSE(SendArtLine(chat));
  EXPECT_TRUE(Matching("PU", ".5").empty());
}

class ComposeTest : public ::testing::Test, public ChatFixture {};

TEST_F(ComposeTest, LinesUpToAnEmptyOneFollowTheHeader) {
  t.channel.Type("Hello everybody\r   \rlast\r\r");
  EXPECT_THAT(ComposeLines(chat, "H"), ElementsAre("H", "Hello everybody", "   ", "last"));
}

TEST_F(ComposeTest, EnterAtTheFirstPromptGivesTheHeaderAlone) {
  t.channel.Type("\r");
  EXPECT_THAT(ComposeLines(chat, "H"), ElementsAre("H"));
}

TEST_F(ComposeTest, EighteenLinesEndTheComposerByItself) {
  for (int i = 0; i < 19; ++i) t.channel.Type("l" + std::to_string(i) + "\r");
  std::vector<std::string> lines = ComposeLines(chat, "H");
  // The header and 18 entries; the nineteenth typed line is not read.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines.back(), "l17");
  EXPECT_EQ(t.channel.input.size(), 4u);  // "l18\r" is left for the prompt
}

TEST_F(ComposeTest, SendPublicDeliversTheTypedLinesToTheOthers) {
  // With node 5 present, the missing PU143005.5 below shows that a public message skips its
  // sender.
  WritePresenceFile(chat, chat.Alias);
  Present(2);
  t.channel.Type("Hi there\r\r");
  SendPublic(chat);
  EXPECT_EQ(Get("PU143005.2"), "}[} ~Node~  @ 5@}]} |Bob| : \r\nHi there\r\n");
  EXPECT_FALSE(Has("PU143005.5"));
}

}  // namespace
}  // namespace gabline
