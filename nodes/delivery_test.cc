#include "nodes/delivery.h"

#include "nodes/node_fixture_test.h"
#include "nodes/recent_record.h"

namespace gabline {
namespace {

class DeliveryTest : public ::testing::Test, public NodeFixture {};

// The sysop's view says a line as node 0: every present node gets it once,
// a lockout against node 0 (a planted file: no caller can place one) keeps
// nobody out, and it is kept for late joiners as a public line.
TEST_F(DeliveryTest, TheSysopsLineReachesTheWholeRoomAndIsKept) {
  t.door.session.NodeNumber = 0;
  t.door.sysop.RecentLines = 10;
  Present(3);
  Present(7);
  Put("7LOC.0");
  DeliverSysopLine(node, SysopLine("Closing at ten."));
  for (const char* ext : {".3", ".7"}) {
    const std::vector<std::string> files = Matching("PU", ext);
    ASSERT_EQ(files.size(), 1u) << ext;
    EXPECT_EQ(Get(files[0]), "}[}~Sysop~}]} Closing at ten.\r\n");
  }
  EXPECT_TRUE(Matching("PU", ".0").empty());
  const RecentRecord record = ParseRecentRecord(Get("RECENT.DAT"));
  ASSERT_EQ(record.entries.size(), 1u);
  EXPECT_EQ(record.entries[0].node, 0);
  EXPECT_EQ(record.entries[0].lines, std::vector<std::string>{SysopLine("Closing at ten.")});
}

}  // namespace
}  // namespace gabline
