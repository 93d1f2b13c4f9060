/*
 * Checks the parser, search, filling and cell steps on their own, then runs the three commands
 * against table files and scripted typing. The command tests act as Bob on node 5; what a node
 * receives is read from a PU file whose extension is that node's number. Typing is queued before
 * the command runs, with "\r" ending each entry, and TakeSent gives the screen output to compare.
 */
#include "chat/actions.h"

#include <gtest/gtest.h>

#include "chat/chat_fixture_test.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

// The "/HUG" line carries trailing blanks in the table and still matches, while a blank before the
// typed name or a shortened name does not.
TEST(FindActionTest, MatchesWithoutCaseAndTrailingBlanksButLeadingBlanksCount) {
  ActionTable table = ParseActionTable("/WAVE\r\n% waves\r\n/HUG  \r\n% hugs ~ tightly!\r\n");
  std::string text;
  EXPECT_EQ(FindAction(table, "/hug", text), ActionSearch::kFound);
  EXPECT_EQ(text, "% hugs ~ tightly!");
  EXPECT_EQ(FindAction(table, " /hug", text), ActionSearch::kNotFound);
  EXPECT_EQ(FindAction(table, "/hu", text), ActionSearch::kNotFound);
}

TEST(FindActionTest, ATableWithLfLineEndsMatchesLikeOneWithCrLf) {
  const std::string crlf = "/HUG  \r\n% hugs ~\r\n/WAVE\r\n% waves \r\n";
  const std::string lf = "/HUG  \n% hugs ~\n/WAVE\n% waves \n";
  // Both tables must agree on the result and on the template, including for a name that neither
  // has.
  for (const std::string& command : {"/hug", "/WAVE", "/none"}) {
    std::string a, b;
    EXPECT_EQ(FindAction(ParseActionTable(crlf), command, a),
              FindAction(ParseActionTable(lf), command, b));
    EXPECT_EQ(a, b);
  }
}

TEST(FindActionTest, AnOddTableFailsOnlyWhenTheSearchReachesItsLastName) {
  ActionTable table = ParseActionTable("/HUG\n% hugs ~\n/LONELY\n");
  EXPECT_TRUE(table.odd_name);
  std::string text;
  EXPECT_EQ(FindAction(table, "/HUG", text), ActionSearch::kFound);
  EXPECT_EQ(FindAction(table, "/LONELY", text), ActionSearch::kOddTable);
  // A name found nowhere also has to pass the last line, so it gives kOddTable and not kNotFound.
  EXPECT_EQ(FindAction(table, "/OTHER", text), ActionSearch::kOddTable);
}

// Trailing blanks of the template and of the alias both disappear, so "Bob " does not leave a
// double blank before "hugs".
TEST(FillActionTest, PlaceholdersOfEachTable) {
  EXPECT_EQ(FillAction("% hugs ~ tightly!  ", "Bob ", '~', "Sue"), "Bob hugs Sue tightly!");
  EXPECT_EQ(FillAction("% (node #) winks at you", "Bob", '#', "5"), "Bob (node 5) winks at you");
  // The other table's placeholder stays as it is; markup is kept.
  EXPECT_EQ(FillAction("%~# |x|", "Bob", '#', "5"), "Bob~5 |x|");
  EXPECT_EQ(FillAction("%~#", "Bob", '~', "Sue"), "BobSue#");
  // A name holding a placeholder is not filled again.
  EXPECT_EQ(FillAction("% and ~", "A~%", '~', "B"), "A~% and B");
}

TEST(NextActionCellTest, TwelveInTheFirstColumnFifteenInSixMoreThenDownTheLast) {
  int row = 4, col = 1;
  std::vector<std::pair<int, int>> cells{{row, col}};
  // The start cell plus 102 steps make 103 cells, with the nth name at index n - 1. The first
  // column takes 12 and the six others 15 each, 12 + 90 = 102, so the 103rd is the first past row
  // 15 in column 61.
  for (int i = 1; i < 103; ++i) {
    NextActionCell(row, col);
    cells.push_back({row, col});
  }
  EXPECT_EQ(cells[11], std::make_pair(15, 1));    // 12th name
  EXPECT_EQ(cells[12], std::make_pair(1, 11));    // 13th
  EXPECT_EQ(cells[26], std::make_pair(15, 11));   // 27th
  EXPECT_EQ(cells[87], std::make_pair(1, 61));    // 88th
  EXPECT_EQ(cells[101], std::make_pair(15, 61));  // 102nd
  EXPECT_EQ(cells[102], std::make_pair(16, 61));  // 103rd goes on down column 61
}

// One table has CR LF line ends and the other LF, so the commands meet both forms. The presence
// file puts the sender's own node among the receivers.
class ActionCommandTest : public ::testing::Test, public ChatFixture {
 protected:
  ActionCommandTest() {
    MakePlain();
    WritePresenceFile(chat, chat.Alias);
    Put("action.dat", "/HUG  \r\n% hugs ~ tightly!\r\n");
    Put("paction.dat", "/WINK\n% (node #) winks at you\n");
  }
};

TEST_F(ActionCommandTest, AReachesEverybodyIncludingTheSenderUnderTheHeader) {
  Present(3);
  // Node 8 is present but has locked out node 5, so the lockout alone explains why it gets no
  // file.
  Put("8LOC.5", "locked out\r\n");
  Present(8);
  t.channel.Type("/hug\rSue\r");
  DoAction(chat);
  const std::string line = "^[^@Node  5@^]^ - Bob hugs Sue tightly!\r\n";
  EXPECT_EQ(Get("PU143005.5"), line);
  EXPECT_EQ(Get("PU143005.3"), line);
  EXPECT_FALSE(Has("PU143005.8"));
}

TEST_F(ActionCommandTest, KSendsTheFilledLineAloneToOneNode) {
  Present(3);
  Present(4);
  t.channel.Type("/wink\r3\r");
  DoNodeAction(chat);
  EXPECT_EQ(Get("PU143005.3"), "Bob (node 5) winks at you\r\n");
  // Node 4 is present too; a single PU file shows that the line went to node 3 alone.
  EXPECT_EQ(Matching("PU", "").size(), 1u);
}

// The sender must not be told of the lockout, neither by a message nor by one of the other
// refusals.
TEST_F(ActionCommandTest, KAtANodeThatLockedTheSenderOutWritesAndPrintsNothing) {
  Present(3);
  Put("3LOC.5", "locked out\r\n");
  t.channel.Type("/wink\r3\r");
  DoNodeAction(chat);
  EXPECT_TRUE(Matching("PU", "").empty());
  const std::string sent = t.channel.TakeSent();
  EXPECT_EQ(sent.find("No One"), std::string::npos);
  EXPECT_EQ(sent.find("NOT Available"), std::string::npos);
  // Nothing after the echo of the entry.
  EXPECT_EQ(sent.substr(sent.size() - 3), "3\r\n");
}

TEST_F(ActionCommandTest, KToAnAbsentNodeSaysNoOneThere) {
  // Node 7 is a proper node number without a presence file, so the refusal comes from the presence
  // check.
  t.channel.Type("/wink\r7\r");
  DoNodeAction(chat);
  EXPECT_NE(t.channel.TakeSent().find("No One On That Node!"), std::string::npos);
}

TEST_F(ActionCommandTest, AnUnknownActionIsNotAvailable) {
  t.channel.Type("/kiss\r");
  DoAction(chat);
  EXPECT_NE(t.channel.TakeSent().find("That Action is NOT Available!"), std::string::npos);
  EXPECT_TRUE(Matching("PU", "").empty());
}

TEST_F(ActionCommandTest, AnEmptyTableHasNoActionAndListsOnlyTheTitle) {
  Put("action.dat", "");
  t.channel.Type("/hug\r");
  DoAction(chat);
  // Taking the output here also clears it. The prompt itself contains a "/", which would otherwise
  // spoil the check below that the listing shows no name.
  EXPECT_NE(t.channel.TakeSent().find("That Action is NOT Available!"), std::string::npos);
  ListActions(chat);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("Action Commands Available"), std::string::npos);
  EXPECT_EQ(sent.find("/"), std::string::npos);
}

TEST_F(ActionCommandTest, AMissingTableEndsThroughTheErrorPath) {
  std::filesystem::remove(chat.Path("paction.dat"));
  // One entry is enough, as the table is read before the target is asked for.
  t.channel.Type("/wink\r");
  try {
    DoNodeAction(chat);
    // Without this the test would pass when no exception comes at all.
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), kErrFileNotFound);
  }
}

TEST_F(ActionCommandTest, AnOddTableEndsThroughTheErrorPathWhenItsLastNameIsRead) {
  Put("action.dat", "/HUG\r\n% hugs\r\n/ODD\r\n");
  // "/HUG" would be found before the search reaches the odd name, so a name that is not in the
  // table is typed.
  t.channel.Type("/none\r");
  try {
    DoAction(chat);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), kErrInputPastEnd);
  }
}

TEST_F(ActionCommandTest, WithAnsiEachNameIsSentAtItsCell) {
  t.door.session.AnsiOn = -1;
  t.door.session.ColorOn = -1;
  std::string table;
  for (int i = 1; i <= 103; ++i) table += "/A" + std::to_string(i) + "\r\nx\r\n";
  Put("action.dat", table);
  ListActions(chat);
  const std::string sent = t.channel.TakeSent();
  // The cell's position, then the colour, then the name.
  auto sent_at = [&](int row, int col, const std::string& name) {
    size_t pos = sent.find("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f");
    if (pos == std::string::npos) return false;
    // The 24 bytes leave room for the position and colour sequences before the name. A name not
    // found gives npos, which fails the comparison.
    return sent.find(name, pos) < pos + 24;
  };
  // The escape after the name keeps "/A1" from matching "/A10" or "/A103".
  EXPECT_TRUE(sent_at(4, 1, "/A1\x1b"));
  EXPECT_TRUE(sent_at(15, 1, "/A12\x1b"));
  EXPECT_TRUE(sent_at(1, 11, "/A13\x1b"));
  EXPECT_TRUE(sent_at(15, 61, "/A102\x1b"));
  EXPECT_TRUE(sent_at(16, 61, "/A103\x1b"));
}

TEST_F(ActionCommandTest, WithoutAnsiTheNamesFollowEachOther) {
  std::string table;
  // The two blanks after each name must be trimmed for "/A12/A13" to appear unbroken below.
  for (int i = 1; i <= 103; ++i) table += "/A" + std::to_string(i) + "  \r\nx\r\n";
  table += "/ODD\r\n";  // a last name without its line is not shown
  Put("action.dat", table);
  ListActions(chat);
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("/A12/A13"), std::string::npos);  // no positions without ANSI
  EXPECT_NE(sent.find("/A103"), std::string::npos);
  EXPECT_EQ(sent.find("/ODD"), std::string::npos);
}

}  // namespace
}  // namespace gabline
