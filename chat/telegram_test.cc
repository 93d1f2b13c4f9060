/*
 * Checks the telegram code in two ways: the name, line and slot helpers are called directly, while
 * SendTelegram runs against a fake caller and a temporary directory. Each SendTelegram test types
 * the whole dialogue ahead, runs the command once, then looks at the files left and the text sent.
 * The expected names rest on the test clock, which stands at second 5 of minute 30 in March.
 */
#include "chat/telegram.h"

#include <gtest/gtest.h>

#include "chat/chat_fixture_test.h"

namespace gabline {
namespace {

// The carets count as bytes: 80 hearts (character 3 in code page 437) and two carets make the 82
// checked below.
const std::string kHearts = "^" + std::string(80, '\x03') + "^";
const std::string kHeader = "^\x03^ Telegram from }Bob} in Gabline  ^\x03^";

TEST(TelegramNameTest, MonthMinutesSecondsAndTheNodeWithItsBlank) {
  // Day and hour are not in the name. Month and day are both 3 here, so it is the next case,
  // 12/31, that tells them apart.
  EXPECT_EQ(TelegramName(LocalTime{2026, 3, 3, 14, 30, 5, 2}, 5), "T033005 5");
  EXPECT_EQ(TelegramName(LocalTime{2026, 12, 31, 9, 7, 59, 4}, 123), "T120759 123");
}

TEST(TelegramLinesTest, HeartRowHeaderEmptyLineAndFiveSlots) {
  TelegramSlots slots{"one", "", "three", "", ""};
  std::vector<std::string> lines = TelegramLines("Bob", slots);
  // An assertion that stops the test, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], kHearts);
  EXPECT_EQ(lines[0].size(), 82u);
  EXPECT_EQ(lines[1], kHeader);
  EXPECT_EQ(lines[2], "");
  // Slot n stands in lines[n + 2]; the empty slot 2 keeps its line, so "three" is in lines[5].
  EXPECT_EQ(lines[3], "one");
  EXPECT_EQ(lines[5], "three");
}

TEST(FillSlotsTest, SixEntriesWrapAroundIntoSlotOne) {
  // Entry 6 comes round to slot 1 and replaces "1"; the other four stay.
  EXPECT_EQ(FillSlots({"1", "2", "3", "4", "5", "6"}), (TelegramSlots{"6", "2", "3", "4", "5"}));
  EXPECT_EQ(FillSlots({}), (TelegramSlots{}));
}

class SendTelegramTest : public ::testing::Test, public ChatFixture {
 protected:
  SendTelegramTest() {
    MakePlain();
    // The sysop's pointer file in lower case with LF, naming a directory
    // whose case differs from the one on disk.
    Put("lovelink.inf", t.dir.path() + "/lovelink\nsecond line\n");
    // An empty file is enough to make node 5 count as occupied; node 7 has none and is refused
    // below.
    Put("LoveLink/5.nod", "");
  }
  std::string Telegram(const std::string& name) { return Get("LoveLink/" + name); }
  std::vector<std::string> LovelinkFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(chat.Path("LoveLink"))) {
      names.push_back(e.path().filename().string());
    }
    // The directory iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SendTelegramTest, LovelinkIsFoundInAnyCase) { EXPECT_TRUE(LovelinkInstalled(chat)); }

TEST_F(SendTelegramTest, TheTelegramIsWrittenWholeWithItsBytes) {
  // The node number, two entries, the empty entry that ends them, and one more Enter.
  t.channel.Type("5\rHello there\rsecond\r\r\r");
  SendTelegram(chat);
  EXPECT_EQ(Telegram("T033005 5"),
            kHearts + "\r\n" + kHeader + "\r\n\r\nHello there\r\nsecond\r\n\r\n\r\n\r\n");
  // The exact listing would also show a work file left behind.
  EXPECT_EQ(LovelinkFiles(), (std::vector<std::string>{"5.nod", "T033005 5"}));
  EXPECT_NE(t.channel.TakeSent().find("Telegram Sent to node  5"), std::string::npos);
}

TEST_F(SendTelegramTest, SixEntriesAndAnEmptyOneMakeSlotsSixTwoThreeFourFive) {
  t.channel.Type("5\ra\rb\rc\rd\re\rf\r\r\r");
  SendTelegram(chat);
  EXPECT_EQ(Telegram("T033005 5"),
            kHearts + "\r\n" + kHeader + "\r\n\r\nf\r\nb\r\nc\r\nd\r\ne\r\n");
}

TEST_F(SendTelegramTest, AnUnreadTelegramOfTheSameNameIsKeptAndTheNextSecondTaken) {
  Put("LoveLink/T033005 5", "unread");
  t.channel.Type("5\rnew one\r\r\r");
  SendTelegram(chat);
  EXPECT_EQ(Telegram("T033005 5"), "unread");
  EXPECT_EQ(Telegram("T033006 5"),
            kHearts + "\r\n" + kHeader + "\r\n\r\nnew one\r\n\r\n\r\n\r\n\r\n");
}

// Every name of the next minute is taken (another program may leave them
// unread): the sender waits a second per name, and a caller who hangs up
// meanwhile ends the wait within a slice, not after the minute.
TEST_F(SendTelegramTest, AHangUpEndsTheWaitForAFreeName) {
  // Seconds 5 to 64 carry into the next minute: k = 55 gives second 60, so minute 31, second 0.
  for (int k = 0; k < 60; ++k) {
    const int second = 5 + k;
    Put("LoveLink/" + TelegramName(LocalTime{2026, 3, 3, 14, 30 + second / 60, second % 60}, 5),
        "unread");
  }
  // The caller hangs up two seconds into the wait.
  struct HangingUpChannel : FakeChannel {
    explicit HangingUpChannel(Clock& c) : clock(c) {}
    // With at_ms still 0 the line counts as lost from the start, so it is set before the command
    // runs.
    int ComCarrierLost() override { return clock.MonotonicMs() >= at_ms ? 1 : 0; }
    Clock& clock;
    int64_t at_ms = 0;
  } line(t.clock);
  line.at_ms = t.clock.MonotonicMs() + 2000;
  line.Type("5\rnew one\r\r\r");
  t.door.io.channel = &line;
  EXPECT_TRUE(testing::DoorEnds([&] { SendTelegram(chat); }));
  // at_ms - 2000 is the starting time: the command must end less than two seconds after the
  // hang-up.
  EXPECT_LT(t.clock.MonotonicMs() - (line.at_ms - 2000), 4000);
  // The 60 unread telegrams and 5.nod.
  EXPECT_EQ(LovelinkFiles().size(), 61u);  // nothing new
}

TEST_F(SendTelegramTest, ANodeWithoutACallerIsRefused) {
  t.channel.Type("7\r");
  SendTelegram(chat);
  EXPECT_NE(t.channel.TakeSent().find("Sorry.  No One Currently On That Node in Lovelink."),
            std::string::npos);
  EXPECT_EQ(LovelinkFiles(), (std::vector<std::string>{"5.nod"}));
}

}  // namespace
}  // namespace gabline
