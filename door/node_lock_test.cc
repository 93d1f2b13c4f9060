/*
 * Checks that one node of a door directory can be held by only one process at a time. A forked
 * child takes the lock and reports the outcome through a pipe, so the test goes on only once the
 * child has tried. The tests then take the same node from the other side, and after killing the
 * child they take it again over the lock file that stayed behind.
 */
#include "door/node_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

// A second process that holds node `node` of `dir` until it is killed.
class Holder {
 public:
  Holder(const std::string& dir, int node) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      int fd = -1;
      bool held = LockNodeFile(dir, node, fd, 1) == NodeLockResult::kHeld;
      char c = held ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      // The child never returns into the test runner; sleeping here keeps its descriptor, and with
      // it the lock, until the kill.
      for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking.
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    held_ = c == 'y';
  }
  ~Holder() { Stop(); }
  void Stop() {
    // The destructor calls this again after an explicit Stop, and kill with -1 would signal every
    // process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(NodeLockTest, NameIsNotANodeExtension) { EXPECT_EQ(NodeLockName(5), "NODE5.LCK"); }

TEST(NodeLockTest, SecondSessionOnAHeldNodeIsRefused) {
  TestDoor t;
  t.door.session.NodeNumber = 5;
  Holder other(t.dir.path(), 5);
  ASSERT_TRUE(other.held());
  try {
    TakeNodeLock(t.door, 130);
    FAIL() << "the node was taken twice";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), kErrFileAlreadyOpen);
    EXPECT_EQ(e.location(), 130);
  }
  EXPECT_NE(t.dir.Read(kSysopLogName).find("Node 5 is already in use"), std::string::npos);
  EXPECT_EQ(t.door.node_lock_fd, -1);

  // Another node is free meanwhile.
  int fd = -1;
  EXPECT_EQ(LockNodeFile(t.dir.path(), 6, fd, 1), NodeLockResult::kHeld);
  close(fd);

  // A session that died holds nothing; the file stays.
  other.Stop();
  TakeNodeLock(t.door, 130);
  EXPECT_GE(t.door.node_lock_fd, 0);
  EXPECT_TRUE(t.dir.Exists("NODE5.LCK"));
  close(t.door.node_lock_fd);
}

TEST(NodeLockTest, HeldNodeKeepsASecondProcessOut) {
  TestDoor t;
  t.door.session.NodeNumber = 9;
  TakeNodeLock(t.door, 130);
  ASSERT_GE(t.door.node_lock_fd, 0);
  Holder other(t.dir.path(), 9);
  EXPECT_FALSE(other.held());
  close(t.door.node_lock_fd);
}

}  // namespace
}  // namespace gabline
