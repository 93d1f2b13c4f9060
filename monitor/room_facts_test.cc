/*
 * Checks the way from directory to room: which names count, what a look takes from real files, and
 * how a look and the live answers make rows. The first and last tests work on plain values, the
 * two between on a temporary directory.
 */
#include "monitor/room_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nodes/line_shapes.h"
#include "nodes/recent_record.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

// A valid presence file of one line; a bridge's file has the link line after it.
std::string Presence(int node, const std::string& alias) {
  return PresenceLine(node, alias, "Town") + "\r\n";
}

TEST(RoomFacts, TheNamesTheViewLooksAt) {
  EXPECT_EQ(NodeOfSocketName("MON5.SCK"), 5);
  EXPECT_EQ(NodeOfSocketName("mon12.sck"), 12);
  // A leading zero is refused, and in the next name there are no digits at all.
  EXPECT_EQ(NodeOfSocketName("MON05.SCK"), 0);
  EXPECT_EQ(NodeOfSocketName("MON.SCK"), 0);
  EXPECT_EQ(NodeOfPresenceName("NOD.5"), 5);
  EXPECT_EQ(NodeOfPresenceName("nod.100"), 100);
  EXPECT_EQ(NodeOfPresenceName("NOD.101"), 0);  // not a node a scan looks at
  EXPECT_EQ(NodeOfPresenceName("NOD.x"), 0);
  EXPECT_TRUE(NameConcernsTheRoom("RECENT.DAT"));
  EXPECT_TRUE(NameConcernsTheRoom("gabline.ini"));
  // Both names end in a node number as a presence file does, but do not start with "NOD.".
  EXPECT_FALSE(NameConcernsTheRoom("PU101010.5"));
  EXPECT_FALSE(NameConcernsTheRoom("~TABCDEF.5"));
}

TEST(RoomFacts, ALookReadsPresenceFilesAsEveryNodeDoesAndNothingElse) {
  TempDir dir;
  dir.Write("NOD.3", Presence(3, "Bob"));
  dir.Write("nod.7", Presence(7, "Sue"));
  dir.Write("NOD.50",
            Presence(50, "#gabline") +
                LinkStateLine({false, 9, 2, "irc.test:6667", "#gabline", 0, {}, "refused"}) +
                "\r\n");
  dir.Write("NOD.9", "not a presence line\r\n");
  // Well over the 4096 bytes a presence file may have, and no presence line either.
  dir.Write("NOD.11", std::string(10000, 'x'));
  dir.Write("secret", Presence(12, "Planted"));
  // The target holds a valid line for node 12, so it is refusing the link that keeps "Planted"
  // out.
  ASSERT_EQ(symlink((dir.path() + "/secret").c_str(), (dir.path() + "/NOD.12").c_str()), 0);
  // A FIFO with no writer: a plain blocking open for reading would hang the look here.
  ASSERT_EQ(mkfifo((dir.path() + "/NOD.13").c_str(), 0660), 0);
  dir.Write("MON3.SCK", "");  // only its name counts here
  const DirectoryLook look = LookAtDirectory(DefaultFileSystem(), dir.path());
  EXPECT_EQ(look.error, 0);
  // Nodes 3, 7 and 50; the bad line, the long file, the link and the FIFO are passed over without
  // an error.
  ASSERT_EQ(look.presence.size(), 3u);
  EXPECT_EQ(look.presence.at(3).presence.alias, "Bob");
  EXPECT_EQ(look.presence.at(7).presence.alias, "Sue");
  EXPECT_TRUE(look.presence.at(50).has_link);
  EXPECT_EQ(look.sockets, std::set<int>{3});
  EXPECT_FALSE(look.recent_on);

  const DirectoryLook none = LookAtDirectory(DefaultFileSystem(), dir.path() + "/missing");
  EXPECT_EQ(none.error, ENOENT);
}

TEST(RoomFacts, TheRecentLinesWhenTheSettingsKeepThem) {
  TempDir dir;
  dir.Write("GABLINE.INI", "[gabline]\r\nRecentLines=5\r\n");
  std::string record;
  // 30 entries of two lines make 60, so the oldest 20 are cut to leave 40. RecentLines=5 just
  // turns the lines on here; it does not set how many a look returns.
  for (int i = 0; i < 30; ++i)
    record +=
        FormatRecentEntry({1000 + i, 3, {PublicHeader(3, "Bob"), "line " + std::to_string(i)}});
  dir.Write(kRecentRecordName, record);
  const DirectoryLook look = LookAtDirectory(DefaultFileSystem(), dir.path());
  EXPECT_TRUE(look.recent_on);
  ASSERT_EQ(look.recent.size(), kRecentShown);
  EXPECT_EQ(look.recent.back(), "line 29");
  EXPECT_EQ(look.recent[look.recent.size() - 2], "[ Node   3] Bob : ");  // markup left out
}

TEST(RoomFacts, RowsForLiveNodesAndForPresenceFilesThisAccountCannotCheck) {
  DirectoryLook look;
  PresenceFile bob, sue, gone, bridge;
  bob.valid = sue.valid = gone.valid = bridge.valid = true;
  bob.presence = {3, "Bob", "Town"};
  sue.presence = {7, "Sue", "City"};
  gone.presence = {8, "Ghost", ""};
  bridge.presence = {50, "#gabline", "IRC"};
  bridge.has_link = true;
  // Node 9 borrows Sue's file: the map's key decides the row, not the number within.
  look.presence = {{3, bob}, {7, sue}, {8, gone}, {50, bridge}, {9, sue}};
  look.gone = {8, 50};
  NodeFacts live;
  live.live = true;
  live.status.name = "Bob Smith";
  // Both entries leave NodeFacts::node at 0, so the numbers checked below come from the keys.
  std::map<int, NodeFacts> statuses = {{3, live}, {4, live}};  // node 4 has no alias yet
  const RoomFacts room = CombineFacts(look, statuses, {7});
  ASSERT_EQ(room.nodes.size(), 3u);
  EXPECT_EQ(room.nodes[0].node, 3);
  EXPECT_TRUE(room.nodes[0].live);
  EXPECT_EQ(room.nodes[0].alias, "Bob");
  EXPECT_EQ(room.nodes[1].node, 4);
  EXPECT_EQ(room.nodes[1].alias, "");
  EXPECT_EQ(room.nodes[2].node, 7);  // unreachable: what its presence file says
  EXPECT_FALSE(room.nodes[2].live);
  EXPECT_EQ(room.nodes[2].from, "City");
  EXPECT_TRUE(room.partial);  // node 8 ended, node 9 is nobody's: neither listed
  ASSERT_EQ(room.bridges.size(), 1u);
  EXPECT_FALSE(room.bridges[0].running);
}

}  // namespace
}  // namespace gabline
