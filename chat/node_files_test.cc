/*
 * Checks the directory files by which nodes find and write to each other: NOD.n marks node n as
 * present, aLOC.b says node a has locked out node b, and PU plus a time is a message to the node
 * after the dot. The fixture's chat is node 5, and its clock starts at 14:30:05, which is where
 * names such as PU143005 come from. The first tests call the text and name builders alone. The
 * others plant files, run a delivery or a cleanup and then compare the directory with what should
 * be left.
 */
#include "chat/node_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "chat/chat_fixture_test.h"
#include "chat/public_lines.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;

TEST(PresenceLineTest, EmptyAliasLeavesTwoBlanks) {
  EXPECT_EQ(PresenceLine(5, "", "Springfield"), "|Node:| 5 ^-^  @From@ Springfield");
  EXPECT_EQ(PresenceLine(5, "Bob", "Springfield"), "|Node:| 5 ^-^ Bob @From@ Springfield");
}

// A caller whose drop file gives no town is listed without a dangling
// "From"; the file keeps its format.
TEST(PresenceLineTest, TheListingLeavesOutFromWithoutATown) {
  // The stored line keeps its trailing "@From@ " so that its format stays the same for every
  // reader; PresenceShown cuts it only for display. A town of blanks counts as none, and a line of
  // another shape passes through unchanged.
  EXPECT_EQ(PresenceLine(5, "Bob", ""), "|Node:| 5 ^-^ Bob @From@ ");
  EXPECT_EQ(PresenceShown(PresenceLine(5, "Bob", "")), "|Node:| 5 ^-^ Bob");
  EXPECT_EQ(PresenceShown(PresenceLine(5, "Bob", "  ")), "|Node:| 5 ^-^ Bob");
  EXPECT_EQ(PresenceShown(PresenceLine(5, "Bob", "Springfield")),
            "|Node:| 5 ^-^ Bob @From@ Springfield");
  EXPECT_EQ(PresenceShown("a line of another program"), "a line of another program");
}

// The four control characters ESC, CR, LF and DEL are dropped one by one, not the sequence they
// start, so "[2J" stays behind as printable text.
TEST(PresenceLineTest, ControlCharactersOfTheCityAreLeftOut) {
  // A drop file's city must not send escape sequences to every caller.
  EXPECT_EQ(PresenceLine(12, "Sue", "Spring\x1b[2Jfield\r\n\x7f"),
            "|Node:| 12 ^-^ Sue @From@ Spring[2Jfield");
}

TEST(ClashBaseTest, StandInsMatchThePatternKeepTheirLengthAndSortAfterTheBase) {
  const std::string base = "PU143005";
  EXPECT_EQ(ClashBase(base, 0), base);
  EXPECT_EQ(ClashBase(base, 1), "PU14300A");
  EXPECT_EQ(ClashBase(base, 26), "PU14300Z");
  EXPECT_EQ(ClashBase(base, 27), "PU1430AA");
  std::string previous = base;
  for (int attempt = 1;; ++attempt) {
    std::string name = ClashBase(base, attempt);
    if (name.empty()) break;
    ASSERT_EQ(name.size(), 8u);
    ASSERT_EQ(name.substr(0, 2), "PU");
    ASSERT_GT(name, previous) << attempt;
    previous = name;
  }
}

class NodeFilesTest : public ::testing::Test, public ChatFixture {};

TEST_F(NodeFilesTest, PresenceFileHoldsOneLineUnderTheUpperCaseName) {
  chat.Alias = "Bob";
  WritePresenceFile(chat);
  EXPECT_EQ(Get("NOD.5"), "|Node:| 5 ^-^ Bob @From@ Springfield\r\n");
  EXPECT_TRUE(IsPresent(chat, "5"));
}

// The lookups must ignore case both one at a time and through a NodeDirectory. PresencePath has to
// give the spelling found on disk, as nod.4 and NOD.4 are different files where the file system
// minds case. The reversed pair (5, 9) shows that a lockout works in one direction.
TEST_F(NodeFilesTest, NamesOfAnotherCaseAreFound) {
  Put("nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n");
  Put("9loc.5", "locked out\r\n");
  EXPECT_TRUE(IsPresent(chat, "4"));
  EXPECT_TRUE(HasLockedOut(chat, "9", "5"));
  NodeDirectory dir(chat);
  EXPECT_TRUE(dir.IsPresent(4));
  EXPECT_TRUE(dir.HasLockedOut(9, 5));
  EXPECT_FALSE(dir.HasLockedOut(5, 9));
  EXPECT_EQ(dir.PresencePath(4), chat.Path("nod.4"));
}

// A listing outlives the NodeDirectory that uses it, until kListingMs has passed. An entry in it
// is still checked against the disk, so a deleted lockout stops counting at once, while a file in
// an unusual spelling may have to wait for the next listing.
TEST_F(NodeFilesTest, MixedCaseNamesOfAnotherCopyAreFoundAndCountOnlyWhileThere) {
  Put("Nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n");
  Put("9Loc.5", "locked out\r\n");
  {
    NodeDirectory dir(chat);
    EXPECT_TRUE(dir.IsPresent(4));
    EXPECT_TRUE(dir.HasLockedOut(9, 5));
    EXPECT_EQ(dir.PresencePath(4), chat.Path("Nod.4"));
    EXPECT_FALSE(dir.IsPresent(6));
  }
  // Gone since the listing: no longer there, listing or not.
  std::remove(chat.Path("9Loc.5").c_str());
  Put("nOD.6", "|Node:| 6 ^-^ Amy @From@ Here\r\n");
  {
    NodeDirectory dir(chat);
    EXPECT_FALSE(dir.HasLockedOut(9, 5));
    EXPECT_TRUE(dir.IsPresent(4));
  }
  // A new odd spelling is found once the listing is renewed.
  t.clock.Advance(NodeDirectory::kListingMs);
  NodeDirectory dir(chat);
  EXPECT_TRUE(dir.IsPresent(6));
  EXPECT_EQ(dir.PresencePath(6), chat.Path("nOD.6"));
}

// The second message goes out on the old listing, so node 6 misses it, and the listing is renewed
// only after that delivery. The third message therefore reaches node 6. A sender never waits for
// the directory, at the price of one message missed by a node whose presence file is oddly
// spelled.
TEST_F(NodeFilesTest, AFanOutAnswersFromItsListingAndRenewsItAfterwards) {
  Put("Nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n");
  WritePresenceFile(chat);  // node 5, the sender
  DeliverPublic(chat, {"first"});
  EXPECT_EQ(Matching("PU", ".4").size(), 1u);
  // A new odd spelling after the listing grew old: this fan-out does not
  // wait to read the directory, the next one finds it.
  Put("nOD.6", "|Node:| 6 ^-^ Amy @From@ Here\r\n");
  t.clock.Advance(NodeDirectory::kListingMs + 1000);
  DeliverPublic(chat, {"second"});
  EXPECT_TRUE(Matching("PU", ".6").empty());
  EXPECT_EQ(Matching("PU", ".4").size(), 2u);
  t.clock.Advance(1000);
  DeliverPublic(chat, {"third"});
  EXPECT_EQ(Matching("PU", ".6").size(), 1u);
}

TEST_F(NodeFilesTest, PublicDeliveryGoesToPresentNodesThatHaveNotLockedTheSenderOut) {
  Present(2);
  Present(9);
  WritePresenceFile(chat);  // node 5, the sender
  const std::vector<std::string> lines{"header", "line one"};
  DeliverPublic(chat, lines);
  EXPECT_THAT(Matching("PU", ".2"), ElementsAre("PU143005.2"));
  EXPECT_THAT(Matching("PU", ".9"), ElementsAre("PU143005.9"));
  EXPECT_TRUE(Matching("PU", ".5").empty());
  EXPECT_EQ(Get("PU143005.2"), "header\r\nline one\r\n");
  EXPECT_EQ(Get("PU143005.9"), "header\r\nline one\r\n");

  // Node 9 locks node 5 out: only node 2 gets the next one.
  Put("9LOC.5", "locked out\r\n");
  t.clock.Advance(1000);
  DeliverPublic(chat, lines);
  EXPECT_EQ(Matching("PU", ".2").size(), 2u);
  EXPECT_EQ(Matching("PU", ".9").size(), 1u);
}

// Node 100 is the last that a fan-out reaches. Unlike DeliverPublic, DeliverLine also writes to
// the sender's own node.
TEST_F(NodeFilesTest, DeliverLineReachesTheSenderAndNeverANodeAbove100) {
  Present(101);
  Present(100);
  WritePresenceFile(chat);
  DeliverLine(chat, "one line");
  EXPECT_EQ(Get("PU143005.5"), "one line\r\n");
  EXPECT_EQ(Get("PU143005.100"), "one line\r\n");
  EXPECT_TRUE(Matching("PU", ".101").empty());
  // Addressed by number, node 101 can still be written to.
  EXPECT_TRUE(WriteMessageFile(chat, "101", {"private"}));
  EXPECT_EQ(Get("PU143005.101"), "private\r\n");
}

// The third message finds both PU143005 and PU14300A taken and so moves on to attempt 2, PU14300B.
// FindAll must then return them in the order written.
TEST_F(NodeFilesTest, TwoMessagesInOneSecondNeverReplaceEachOther) {
  ASSERT_TRUE(WriteMessageFile(chat, "9", {"first"}));
  ASSERT_TRUE(WriteMessageFile(chat, "9", {"second"}));
  // Another writer took the stand-in name already: the third takes another.
  ASSERT_TRUE(WriteMessageFile(chat, "9", {"third"}));
  EXPECT_THAT(Matching("PU", ".9"), ElementsAre("PU143005.9", "PU14300A.9", "PU14300B.9"));
  EXPECT_EQ(Get("PU143005.9"), "first\r\n");
  EXPECT_EQ(Get("PU14300A.9"), "second\r\n");
  EXPECT_THAT(FindAll(chat, "PU*.9"), ElementsAre("PU143005.9", "PU14300A.9", "PU14300B.9"));
}

// The planted stamp lies 3650 days ahead, and FindAll orders by stamp before name. With its
// natural time of writing our message would be listed first, although it was written second.
TEST_F(NodeFilesTest, AClashWithAnotherWritersNewerFileIsStampedAfterIt) {
  // Another node wrote this second's name with a stamp later than ours.
  Put("PU143005.9", "theirs\r\n");
  std::filesystem::last_write_time(
      chat.Path("PU143005.9"),
      std::filesystem::file_time_type::clock::now() + std::chrono::hours(24 * 3650));
  ASSERT_TRUE(WriteMessageFile(chat, "9", {"ours"}));
  EXPECT_EQ(Get("PU14300A.9"), "ours\r\n");
  EXPECT_THAT(FindAll(chat, "PU*.9"), ElementsAre("PU143005.9", "PU14300A.9"));
}

TEST_F(NodeFilesTest, NoTemporaryFileIsLeftBehind) {
  Present(2);
  WritePresenceFile(chat);
  DeliverLine(chat, "x");
  for (const auto& name : Listing()) EXPECT_NE(name[0], '~') << name;
}

TEST_F(NodeFilesTest, StartupCleanupOfNode7RemovesItsFilesAndNothingElse) {
  t.door.session.NodeNumber = 7;
  const std::vector<std::string> gone{"PU143005.7", "PU000000.7", "nod.7",
                                      "3LOC.7",     "12LOC.7",    "~TABCDEF.7"};
  const std::vector<std::string> kept{"NOD.17", "PU143005.17", "7LOC.3",      "7.ART",
                                      "NOD.3",  "NODE7.LCK",   "GABLINE.LOG", "action.dat"};
  for (const auto& n : gone) Put(n, "x\r\n");
  for (const auto& n : kept) Put(n, "x\r\n");
  StartupCleanup(chat);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
}

// Leaving is the other way round: the lockouts node 5 placed go, and 3LOC.5, placed against it,
// stays. 15LOC.3 must not be taken for a name that begins with 5.
TEST_F(NodeFilesTest, QuitCleanupRemovesPresenceAndOwnLockoutsOnly) {
  WritePresenceFile(chat);
  Put("5LOC.3", "locked out\r\n");
  Put("5LOC.12", "locked out\r\n");
  Put("3LOC.5", "locked out\r\n");
  Put("15LOC.3", "locked out\r\n");
  QuitCleanup(chat);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"15LOC.3", "3LOC.5"}));
}

}  // namespace
}  // namespace gabline
