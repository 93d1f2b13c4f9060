#include "nodes/node_liveness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "door/node_lock.h"
#include "nodes/node_files.h"
#include "nodes/node_fixture_test.h"

namespace gabline {
namespace {

class NodeLivenessTest : public ::testing::Test, public NodeFixture {
 protected:
  NodeLivenessTest() {
    t.door.session.NodeNumber = 1;
    int fd = -1;
    EXPECT_EQ(LockNodeFile(t.dir.path(), 1, fd, 0), NodeLockResult::kHeld);
    t.door.node_lock_fd = fd;
  }
  ~NodeLivenessTest() override {
    for (int fd : held_) close(fd);
    if (t.door.node_lock_fd >= 0) close(t.door.node_lock_fd);
  }
  // Node `node` runs: its lock file is locked by another open description,
  // as another process would hold it.
  void Live(int node) {
    Present(node);
    int fd = open((t.dir.path() + "/" + NodeLockName(node)).c_str(), O_RDWR | O_CREAT, 0660);
    ASSERT_GE(fd, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    held_.push_back(fd);
  }
  // Node `node` died: its presence file stayed, its lock file is held by nobody.
  void Dead(int node) {
    Present(node);
    Put(NodeLockName(node), "");
  }
  std::vector<int> held_;
};

TEST_F(NodeLivenessTest, ANodeWhoseLockNobodyHoldsIsNeitherListedNorDeliveredTo) {
  Live(2);
  Dead(3);
  Present(4);  // another program's node: no lock file of ours
  NodeDirectory dir(node);
  EXPECT_TRUE(dir.IsPresent(1) == false);  // no presence file of its own yet
  EXPECT_TRUE(dir.IsPresent(2));
  EXPECT_FALSE(dir.IsPresent(3));
  EXPECT_TRUE(dir.IsPresent(4));
  EXPECT_FALSE(IsPresent(node, "3"));
  EXPECT_TRUE(IsPresent(node, "2"));
  // The own node is present although the test cannot see its own lock.
  Present(1);
  EXPECT_TRUE(NodeIsLive(node, 1));
  EXPECT_TRUE(dir.IsPresent(1));
  // The own lock survived the looks: no second descriptor was closed.
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  int fd = open((t.dir.path() + "/" + NodeLockName(1)).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &probe), 0);
  EXPECT_NE(probe.l_type, F_UNLCK);
  close(fd);
}

TEST_F(NodeLivenessTest, TheAnswerIsKeptAWhileForAnUnchangedPresenceFile) {
  Dead(3);
  EXPECT_FALSE(NodeIsLive(node, 3));
  // A new session on node 3 locks and rewrites its presence file: seen at once.
  Live(3);
  Put("NOD.3", "|Node:| 3 ^-^ New @From@ Town\r\n");
  struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (t.dir.path() + "/NOD.3").c_str(), later, 0), 0);
  EXPECT_TRUE(NodeIsLive(node, 3));
  // It dies; the unchanged file keeps its answer for a while, then not.
  close(held_.back());
  held_.pop_back();
  EXPECT_TRUE(NodeIsLive(node, 3));
  t.clock.Advance(kLivenessCacheMs + 1);
  EXPECT_FALSE(NodeIsLive(node, 3));
}

TEST_F(NodeLivenessTest, WithoutALockOfItsOwnEveryPresenceFileCounts) {
  close(t.door.node_lock_fd);
  t.door.node_lock_fd = -1;
  Dead(3);
  EXPECT_TRUE(NodeIsLive(node, 3));
}

}  // namespace
}  // namespace gabline
