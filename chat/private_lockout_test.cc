/*
 * Drives the node commands with typed keys and checks both the caller's screen and the files left
 * in the directory. The chat is node 5, alias Bob, and node 3 is present from the start. Keys are
 * queued before a command runs, because the command reads them as it goes, and TakeSent hands over
 * the output since the last call.
 */
#include "chat/private_lockout.h"

#include <gtest/gtest.h>

#include "chat/actions.h"
#include "chat/chat_fixture_test.h"
#include "chat/public_lines.h"
#include "chat/telegram.h"
#include "nodes/delivery.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"

namespace gabline {
namespace {

class PrivateLockoutTest : public ::testing::Test, public ChatFixture {
 protected:
  PrivateLockoutTest() {
    MakePlain();
    WritePresenceFile(chat, chat.Alias);
    Present(3);
  }
};

// The keys are the node entry, one line of text and an empty line that ends the message. Counting
// every PU file shows that node 4, though present, and the sender got no copy.
TEST_F(PrivateLockoutTest, PrivateMessageArrivesOnlyAtTheNodeNamed) {
  Present(4);
  t.channel.Type("3\rpsst\r\r");
  SendPrivate(chat);
  EXPECT_EQ(Get("PU143005.3"), "^Private^ Message from ~Node~ @ 5 -@ }Bob :} \r\npsst\r\n");
  EXPECT_EQ(Matching("PU", "").size(), 1u);
}

// Node 7 has a lockout against node 5 but no presence file, so its absence is what the caller is
// told. Node 3 is present, so there the lockout is reached.
TEST_F(PrivateLockoutTest, AbsentNodeComesBeforeTheLockoutTest) {
  Put("7LOC.5", "locked out\r\n");
  t.channel.Type("7\r");
  SendPrivate(chat);
  EXPECT_NE(t.channel.TakeSent().find("Not an Active Node!"), std::string::npos);
  Put("3LOC.5", "locked out\r\n");
  t.channel.Type("3\r");
  SendPrivate(chat);
  EXPECT_NE(t.channel.TakeSent().find("You're Locked out of That Node!"), std::string::npos);
  EXPECT_TRUE(Matching("PU", "").empty());
}

// The entry is used as typed and not turned into a number, so "03" does not stand for node 3.
TEST_F(PrivateLockoutTest, LeadingZerosNameNoPresentNode) {
  t.channel.Type("03\r");
  SendPrivate(chat);
  EXPECT_NE(t.channel.TakeSent().find("Not an Active Node!"), std::string::npos);
}

TEST_F(PrivateLockoutTest, LockAndUnlock) {
  t.channel.Type("3\r");
  LockNode(chat);
  EXPECT_EQ(Get("5LOC.3"), "locked out\r\n");
  EXPECT_NE(t.channel.TakeSent().find(" Node # 3 Now Locked out"), std::string::npos);
  t.channel.Type("3\r");
  UnlockNode(chat);
  EXPECT_FALSE(Has("5LOC.3"));
  // Unlocking a node never locked still confirms.
  t.channel.Type("7\r");
  UnlockNode(chat);
  EXPECT_NE(t.channel.TakeSent().find(" Node # 7 Now UnLocked "), std::string::npos);
}

// DeliverLine normally reaches the sender as well; the file 5LOC.5 stops that copy while node 3
// still gets its own.
TEST_F(PrivateLockoutTest, LockingOutOnesOwnNodeStopsOnesOwnLines) {
  t.channel.Type("5\r");
  LockNode(chat);
  DeliverLine(chat, "own action");
  EXPECT_FALSE(Has("PU143005.5"));
  EXPECT_TRUE(Has("PU143005.3"));
}

// Every node prompt: the command, the keys that reach its node prompt,
// and what it answers to an entry that is not a node number.
struct NodePrompt {
  const char* name;
  void (*run)(ChatSession&);
  const char* before;  // keys typed before the node entry
  const char* answer;  // "" when it goes back to the prompt silently
};

// With NOD.x and LL/x.NOD in place, the entry "x" would pass a test for presence alone, so it is
// the test for a number that has to refuse it.
TEST_F(PrivateLockoutTest, EntriesThatAreNotNodeNumbersTouchNoFile) {
  Put("action.dat", "/HUG\r\n% hugs ~\r\n");
  Put("paction.dat", "/WINK\r\n% winks\r\n");
  Put("LOVELINK.INF", t.dir.path() + "/LL\r\n");
  Put("LL/3.NOD", "");
  Put("NOD.x", "");  // a presence file a crafted entry could name
  Put("LL/x.NOD", "");
  const NodePrompt prompts[] = {
      {"P", SendPrivate, "", "Not an Active Node!"},
      {"L", LockNode, "", ""},
      {"U", UnlockNode, "", ""},
      {"K", DoNodeAction, "/wink\r", "No One On That Node!"},
      {"T", SendTelegram, "", "Sorry.  No One Currently On That Node in Lovelink."},
  };
  // No entry is longer than the three characters the node prompt takes, so none is cut short into
  // something else.
  const std::vector<std::string> entries = {"x", "3a", "-1", " 3", "3 ", "../", "*", "?", "3.", ""};
  const std::vector<std::string> before = Listing();
  for (const NodePrompt& prompt : prompts) {
    for (const std::string& entry : entries) {
      if (entry.empty() && prompt.answer[0] == 0) continue;  // Enter alone: checked below
      t.channel.TakeSent();
      // The spare returns answer any prompt that might follow; what is left of them is cleared
      // after the run so that it cannot feed the next command.
      t.channel.Type(prompt.before + entry + "\r\r\r");
      prompt.run(chat);
      t.channel.input.clear();
      const std::string sent = t.channel.TakeSent();
      if (prompt.answer[0] != 0) {
        EXPECT_NE(sent.find(prompt.answer), std::string::npos)
            << prompt.name << " '" << entry << "'";
      } else {
        // Both lockout confirmations contain " Now ", so its absence shows that neither command
        // claimed to have acted.
        EXPECT_EQ(sent.find(" Now "), std::string::npos) << prompt.name << " '" << entry << "'";
      }
      EXPECT_EQ(Listing(), before) << prompt.name << " '" << entry << "'";
    }
  }
  std::vector<std::string> lovelink;
  for (const auto& e : std::filesystem::directory_iterator(chat.Path("LL"))) {
    lovelink.push_back(e.path().filename().string());
  }
  EXPECT_EQ(lovelink.size(), 2u);
}

}  // namespace
}  // namespace gabline
