#include "chat/chat_session.h"

#include <gtest/gtest.h>

#include "chat/chat_fixture_test.h"
#include "chat/chat_io.h"
#include "chat/idle_loop.h"
#include "chat/who_help.h"
#include "door/door_exit.h"
#include "door/scripted_keys_test_support.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class ChatSessionTest : public ::testing::Test, public ChatFixture {
 protected:
  // Without ANSI the text sent can be compared literally, free of colour sequences.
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
  // The door ends once the notice has stayed on the screen for its hold.
  const int64_t held = kFarewellHoldSeconds * 1000;
  EXPECT_GE(t.clock.MonotonicMs() - start, 115'000 + held);
  EXPECT_LT(t.clock.MonotonicMs() - start, 116'000 + held);
}

TEST_F(ChatSessionTest, TheKeyboardTimeOutAtTheIdlePromptComesOnTheSecondPastTheLimit) {
  t.door.session.TimeLeft = 60;
  t.door.session.TimeLeftNow = 60;
  // The 90 seconds read as 1.50 minutes in the announcement; the 60 minutes left keep the time
  // limit from ending the visit first.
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

// F10 from the sysop's monitor while the caller idles at the prompt: the
// chat gives the screen back with its prompt, and the wait goes on for the
// caller's key without printing a second prompt.
TEST_F(ChatSessionTest, TheSysopChatStartedAtThePromptLeavesOnePrompt) {
  testing::ScriptedConsole keys(t.clock);
  testing::ScriptedChannel line(t.clock);
  t.door.io.console = &keys;
  t.door.io.channel = &line;
  keys.At(1000, std::string{'\0', 68});  // F10
  keys.At(2000, "\x1b");
  keys.At(3000, "\r");  // the Enter prompt after the chat
  line.At(10000, "w");
  ChatPrint(chat, "Command ~[~}?}~]~: ", 14, false);
  EXPECT_TRUE(IdleUntilKey(chat));
  EXPECT_EQ(t.door.input.KeyString, "w");
  const std::string sent = line.TakeSent();
  EXPECT_NE(sent.find("Sysop CHAT ended at"), std::string::npos);
  // The replay brought the prompt back, once; the cursor is after it.
  EXPECT_EQ(Count(sent.substr(sent.rfind("Press")), "Command [?]: "), 1u);
  EXPECT_EQ(t.door.screen.CursorCol, 14);
}

// The sysop's keys from the local keyboard (a monitor of this headless
// node) while the caller idles at the prompt: what they do in the editor.
TEST_F(ChatSessionTest, TheSysopsKeysActAtThePromptAsInTheEditor) {
  t.door.session.TimeLeft = 60;
  t.door.session.TimeLeftNow = 60;
  t.door.session.SecurityLevel = 20;
  t.console.PressExtended(72);  // cursor up: 5 more minutes
  t.console.PressExtended(72);
  t.console.PressExtended(77);  // cursor right: a level more
  t.console.Press('z');         // text from the sysop: no command
  t.console.PressExtended(71);  // HOME: the key help
  t.channel.Type("w");
  EXPECT_TRUE(IdleUntilKey(chat));
  EXPECT_EQ(t.door.input.KeyString, "w");
  EXPECT_EQ(t.door.session.TimeAdjust, -10);
  EXPECT_EQ(t.door.session.SecurityLevel, 21);
  EXPECT_EQ(t.door.screen.StatusMode, 1);
  EXPECT_EQ(t.channel.TakeSent().find('z'), std::string::npos);
}

// F5 from the prompt: the shell takes the screen and gives it back with
// the prompt on it, once, and the wait goes on for the caller's key.
TEST_F(ChatSessionTest, TheShellStartedAtThePromptGivesThePromptBackOnce) {
  testing::ScriptedConsole keys(t.clock);
  testing::ScriptedChannel line(t.clock);
  t.door.io.console = &keys;
  t.door.io.channel = &line;
  keys.At(1000, std::string{'\0', 63});  // F5
  line.At(2000, "\r");                   // the Enter prompt after the shell
  line.At(10000, "w");
  ChatPrint(chat, "Command ~[~}?}~]~: ", 14, false);
  EXPECT_TRUE(IdleUntilKey(chat));
  EXPECT_EQ(t.door.input.KeyString, "w");
  const std::string sent = line.TakeSent();
  EXPECT_NE(sent.find("Sysop has exited to DOS"), std::string::npos);
  EXPECT_EQ(Count(sent.substr(sent.rfind("Press")), "Command [?]: "), 1u);
}

TEST_F(ChatSessionTest, F8AndTheViewsBanSendTheIdleCallerBack) {
  const struct {
    int scan;
    bool told_closed;
  } cases[] = {{66, false}, {0xF0, true}};
  for (const auto& c : cases) {
    ChatFixture fresh;
    fresh.MakePlain();
    fresh.t.console.PressExtended(c.scan);
    EXPECT_TRUE(testing::DoorEnds([&] { IdleUntilKey(fresh.chat); })) << c.scan;
    const std::string sent = fresh.t.channel.TakeSent();
    EXPECT_NE(sent.find("Thank you for using"), std::string::npos) << c.scan;
    EXPECT_EQ(sent.find("Sorry, the chat is closed to you.") != std::string::npos, c.told_closed)
        << c.scan;
  }
}

TEST_F(ChatSessionTest, InALocalSessionTheExtendedKeysOfTheKeyboardAreTheSysops) {
  t.door.session.LocalMode = 1;
  t.door.session.TimeLeft = 60;
  t.door.session.TimeLeftNow = 60;
  t.console.PressExtended(80);  // cursor down: 5 minutes less
  t.console.Press('w');
  EXPECT_TRUE(IdleUntilKey(chat));
  EXPECT_EQ(t.door.input.KeyString, "w");
  EXPECT_EQ(t.door.session.TimeAdjust, 5);
}

// A draw stands for 100 ms: 250 ms give 2 and leave 50, which join the next 50 for one more. Five
// hours would be 180000 draws but are capped at 36000, and the last check shows that the surplus
// is dropped, not carried over.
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
  // Enter is queued beforehand because UnlockNode asks for a node number and would wait for it.
  t.channel.Type("\r");
  EXPECT_TRUE(DispatchCommand(chat));
  EXPECT_NE(t.channel.TakeSent().find("Enter Node # To UnLock"), std::string::npos);
}

TEST_F(ChatSessionTest, ListingShowsNoFromWhereTheDropFileGaveNoTown) {
  Put("NOD.3", "|Node:| 3 ^-^ Sue @From@ \r\n");
  Present(4, "Zed");
  ListPresent(chat);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("Node: 3 - Sue\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Node: 4 - Zed From Town\r\n"), std::string::npos) << sent;
}

TEST_F(ChatSessionTest, ListingOf16PagesAfter15) {
  // The ghosts sit on nodes 21 to 36, so none falls on the caller's own node 5.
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

// The pause comes as soon as the page is full, whether or not another entry follows, so the fresh
// page can bear the title and nothing else.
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

TEST_F(ChatSessionTest, ABridgeThatIsNotLinkedIsListedAsSuch) {
  Put("NOD.50", PresenceLine(50, "#gabline", "IRC irc.test") + "\r\n" +
                    LinkStateLine({false, 9, 0, "irc.test:6667", "#gabline", 0, {}, "refused"}) +
                    "\r\n");
  Put("NOD.51", PresenceLine(51, "#other", "IRC irc.test") + "\r\n" +
                    LinkStateLine({true, 9, 0, "irc.test:6667", "#other", 1, {"al"}, ""}) + "\r\n");
  ListPresent(chat);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("Node: 50 - #gabline From IRC irc.test  (not linked)\r\n"), std::string::npos)
      << sent;
  EXPECT_NE(sent.find("Node: 51 - #other From IRC irc.test\r\n"), std::string::npos);
  EXPECT_EQ(Count(sent, "not linked"), 2u);  // the mark and the line below the list
  EXPECT_NE(sent.find("The bridge to #gabline is not linked: what is said here waits for it."),
            std::string::npos);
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
  EXPECT_EQ(Listing(), (std::vector<std::string>{"3LOC.5", "GABLINE.LOG"}));
  EXPECT_NE(t.dir.Read("GABLINE.LOG").find("minutes: quit\n"), std::string::npos);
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
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"GABLINE.LOG", "NOD.3", "NODE5.LCK", "brief.asc"}));
  // The sysop log's one line: the session's end.
  EXPECT_NE(t.dir.Read("GABLINE.LOG")
                .find("Node 5: Session end: node 5, caller \"Bob Smith\", "
                      "alias \"Bob\", 0 minutes: quit\n"),
            std::string::npos)
      << t.dir.Read("GABLINE.LOG");
}

}  // namespace
}  // namespace gabline
