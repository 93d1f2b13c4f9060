/*
 * Checks how nodes of one door directory find each other and exchange message files, using real
 * files in a temporary directory and a clock that the tests move by hand. Most tests plant files
 * as other copies of the door would leave them, act through the session of node 5, then compare
 * names and contents. Message names carry the clock's second, so a test that does not advance the
 * clock makes names clash. Directory listings are kept in the session, so a new NodeDirectory on
 * the same session still answers from the earlier listing.
 */
#include "nodes/node_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "nodes/delivery.h"
#include "nodes/node_fixture_test.h"
#include "nodes/node_start.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;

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

class NodeFilesTest : public ::testing::Test, public NodeFixture {};

TEST_F(NodeFilesTest, PresenceFileHoldsOneLineUnderTheUpperCaseName) {
  WritePresenceFile(node, "Bob");
  EXPECT_EQ(Get("NOD.5"), "|Node:| 5 ^-^ Bob @From@ Springfield\r\n");
  EXPECT_TRUE(IsPresent(node, "5"));
}

// A presence line another program wrote is read as text: what W lists and
// the aliases the look-alike mark compares hold no control byte and no
// more than 512 bytes.
TEST_F(NodeFilesTest, APresenceLineIsReadAsTheTextACallerMayBeShown) {
  // The lone CR after "Ev\x1b[2Je" is dropped like the other control bytes and does not end the
  // line; reading stops at the line feed after "Town". Only the escape byte goes, so its printable
  // tail "[2J" stays in the alias.
  Put("NOD.4", "|Node:| 4 ^-^ Ev\x1b[2Je\rX @From@ \x1b]0;t\x07Town\r\nsecond\r\n");
  Put("NOD.6", "|Node:| 6 ^-^ " + std::string(3000, 'z'));
  std::string line;
  ASSERT_EQ(ReadFirstLine(node, t.dir.path() + "/NOD.4", line), 0);
  EXPECT_EQ(line, "|Node:| 4 ^-^ Ev[2JeX @From@ ]0;tTown");
  EXPECT_EQ(PresenceAlias(line), "Ev[2JeX");
  ASSERT_EQ(ReadFirstLine(node, t.dir.path() + "/NOD.6", line), 0);
  EXPECT_EQ(line.size(), 512u);
  Put("NOD.7", "");
  EXPECT_EQ(ReadFirstLine(node, t.dir.path() + "/NOD.7", line), ENODATA);
}

TEST_F(NodeFilesTest, NamesOfAnotherCaseAreFound) {
  Put("nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n");
  // The refuser comes first and the refused node is the extension: node 9 takes nothing from node
  // 5, which says nothing about the other direction.
  Put("9loc.5", "locked out\r\n");
  EXPECT_TRUE(IsPresent(node, "4"));
  EXPECT_TRUE(HasLockedOut(node, "9", "5"));
  NodeDirectory dir(node);
  EXPECT_TRUE(dir.IsPresent(4));
  EXPECT_TRUE(dir.HasLockedOut(9, 5));
  EXPECT_FALSE(dir.HasLockedOut(5, 9));
  EXPECT_EQ(dir.PresencePath(4), node.Path("nod.4"));
}

TEST_F(NodeFilesTest, MixedCaseNamesOfAnotherCopyAreFoundAndCountOnlyWhileThere) {
  Put("Nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n");
  Put("9Loc.5", "locked out\r\n");
  {
    NodeDirectory dir(node);
    EXPECT_TRUE(dir.IsPresent(4));
    EXPECT_TRUE(dir.HasLockedOut(9, 5));
    EXPECT_EQ(dir.PresencePath(4), node.Path("Nod.4"));
    EXPECT_FALSE(dir.IsPresent(6));
  }
  // Gone since the listing: no longer there, listing or not.
  std::remove(node.Path("9Loc.5").c_str());
  Put("nOD.6", "|Node:| 6 ^-^ Amy @From@ Here\r\n");
  {
    NodeDirectory dir(node);
    // The kept listing still names "9Loc.5", so a listed name must also be looked up on disk
    // before it counts.
    EXPECT_FALSE(dir.HasLockedOut(9, 5));
    EXPECT_TRUE(dir.IsPresent(4));
  }
  // A new odd spelling is found once the listing is renewed.
  t.clock.Advance(NodeDirectory::kListingMs);
  // The listing is now exactly kListingMs old, which already counts as too old, and the default
  // refresh renews it within the lookup.
  NodeDirectory dir(node);
  EXPECT_TRUE(dir.IsPresent(6));
  EXPECT_EQ(dir.PresencePath(6), node.Path("nOD.6"));
}

TEST_F(NodeFilesTest, AFanOutAnswersFromItsListingAndRenewsItAfterwards) {
  Put("Nod.4", "|Node:| 4 ^-^ Zed @From@ Elsewhere\r\n");
  WritePresenceFile(node, "Bob");  // node 5, the sender
  DeliverPublic(node, {"first"});
  EXPECT_EQ(Matching("PU", ".4").size(), 1u);
  // A new odd spelling after the listing grew old: this fan-out does not
  // wait to read the directory, the next one finds it.
  Put("nOD.6", "|Node:| 6 ^-^ Amy @From@ Here\r\n");
  // At 6000 ms the listing is past its 5000 ms, yet the second delivery still answers from it and
  // reads the directory only after its sends. The third, 1000 ms later, uses that renewed listing.
  t.clock.Advance(NodeDirectory::kListingMs + 1000);
  DeliverPublic(node, {"second"});
  EXPECT_TRUE(Matching("PU", ".6").empty());
  EXPECT_EQ(Matching("PU", ".4").size(), 2u);
  t.clock.Advance(1000);
  DeliverPublic(node, {"third"});
  EXPECT_EQ(Matching("PU", ".6").size(), 1u);
}

TEST_F(NodeFilesTest, PublicDeliveryGoesToPresentNodesThatHaveNotLockedTheSenderOut) {
  Present(2);
  Present(9);
  WritePresenceFile(node, "Bob");  // node 5, the sender
  const std::vector<std::string> lines{"header", "line one"};
  DeliverPublic(node, lines);
  EXPECT_THAT(Matching("PU", ".2"), ElementsAre("PU143005.2"));
  EXPECT_THAT(Matching("PU", ".9"), ElementsAre("PU143005.9"));
  EXPECT_TRUE(Matching("PU", ".5").empty());
  EXPECT_EQ(Get("PU143005.2"), "header\r\nline one\r\n");
  EXPECT_EQ(Get("PU143005.9"), "header\r\nline one\r\n");

  // Node 9 locks node 5 out: only node 2 gets the next one.
  Put("9LOC.5", "locked out\r\n");
  t.clock.Advance(1000);
  DeliverPublic(node, lines);
  EXPECT_EQ(Matching("PU", ".2").size(), 2u);
  EXPECT_EQ(Matching("PU", ".9").size(), 1u);
}

TEST_F(NodeFilesTest, DeliverLineReachesTheSenderAndNeverANodeAbove100) {
  Present(101);
  // Node 100 is the last one a scan looks at, so 100 and 101 test both sides of the limit.
  Present(100);
  WritePresenceFile(node, "Bob");
  DeliverLine(node, "one line");
  EXPECT_EQ(Get("PU143005.5"), "one line\r\n");
  EXPECT_EQ(Get("PU143005.100"), "one line\r\n");
  EXPECT_TRUE(Matching("PU", ".101").empty());
  // Addressed by number, node 101 can still be written to.
  EXPECT_TRUE(WriteMessageFile(node, "101", {"private"}));
  EXPECT_EQ(Get("PU143005.101"), "private\r\n");
}

TEST_F(NodeFilesTest, TwoMessagesInOneSecondNeverReplaceEachOther) {
  ASSERT_TRUE(WriteMessageFile(node, "9", {"first"}));
  ASSERT_TRUE(WriteMessageFile(node, "9", {"second"}));
  // Another writer took the stand-in name already: the third takes another.
  ASSERT_TRUE(WriteMessageFile(node, "9", {"third"}));
  EXPECT_THAT(Matching("PU", ".9"), ElementsAre("PU143005.9", "PU14300A.9", "PU14300B.9"));
  EXPECT_EQ(Get("PU143005.9"), "first\r\n");
  EXPECT_EQ(Get("PU14300A.9"), "second\r\n");
  EXPECT_THAT(FindAll(node, "PU*.9"), ElementsAre("PU143005.9", "PU14300A.9", "PU14300B.9"));
}

TEST_F(NodeFilesTest, AClashWithAnotherWritersNewerFileIsStampedAfterIt) {
  // Another node wrote this second's name with a stamp later than ours.
  Put("PU143005.9", "theirs\r\n");
  // The stamp is set about ten years (3650 days) past the real clock. If our file kept its own
  // earlier stamp, FindAll would list it before theirs.
  std::filesystem::last_write_time(
      node.Path("PU143005.9"),
      std::filesystem::file_time_type::clock::now() + std::chrono::hours(24 * 3650));
  ASSERT_TRUE(WriteMessageFile(node, "9", {"ours"}));
  EXPECT_EQ(Get("PU14300A.9"), "ours\r\n");
  EXPECT_THAT(FindAll(node, "PU*.9"), ElementsAre("PU143005.9", "PU14300A.9"));
}

TEST_F(NodeFilesTest, NoTemporaryFileIsLeftBehind) {
  Present(2);
  WritePresenceFile(node, "Bob");
  DeliverLine(node, "x");
  // Temporary names begin with '~' and share the directory with the finished files, so one left
  // behind would show up here.
  for (const auto& name : Listing()) EXPECT_NE(name[0], '~') << name;
}

TEST_F(NodeFilesTest, StartupCleanupOfNode7RemovesItsFilesAndNothingElse) {
  t.door.session.NodeNumber = 7;
  // Cleanup goes by the extension ".7" alone, so it also takes lockouts that other nodes placed
  // against node 7.
  const std::vector<std::string> gone{"PU143005.7", "PU000000.7", "nod.7",
                                      "3LOC.7",     "12LOC.7",    "~TABCDEF.7"};
  // Near misses: "NOD.17" ends in 7 but has another extension, and "7LOC.3" was placed by node 7
  // but carries node 3's extension.
  const std::vector<std::string> kept{"NOD.17", "PU143005.17", "7LOC.3",      "7.ART",
                                      "NOD.3",  "NODE7.LCK",   "GABLINE.LOG", "action.dat"};
  for (const auto& n : gone) Put(n, "x\r\n");
  for (const auto& n : kept) Put(n, "x\r\n");
  StartupCleanup(node);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
}

TEST_F(NodeFilesTest, QuitCleanupRemovesPresenceAndOwnLockoutsOnly) {
  WritePresenceFile(node, "Bob");
  Put("5LOC.3", "locked out\r\n");
  Put("5LOC.12", "locked out\r\n");
  Put("3LOC.5", "locked out\r\n");
  // Contains "5LOC.3" but belongs to node 15; the pattern "5LOC.*" has to match from the start of
  // the name.
  Put("15LOC.3", "locked out\r\n");
  QuitCleanup(node);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"15LOC.3", "3LOC.5"}));
}

}  // namespace
}  // namespace gabline
