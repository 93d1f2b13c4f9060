/*
 * Tests the real locks on files in a temporary directory, and the retry loop of LockWithin on a
 * fake clock that its own sleeps move forward. Most loop tests use fake locks whose hold ends at a
 * chosen clock time, so they need no second process. Throughout, EWOULDBLOCK alone means busy and
 * worth another try, and a handle stays -1 until a lock is taken.
 */
#include "sys/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_locks.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

TEST(PosixFileLocksTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/RECENT.LCK";
  PosixFileLocks locks;
  int first = -1, second = -1;
  ASSERT_EQ(locks.TryLock(path, first), 0);
  EXPECT_TRUE(dir.Exists("RECENT.LCK"));  // created when missing
  // Both holders are in this process, so the refusal depends on open file description locks; plain
  // fcntl locks belong to the process and would let the second one in.
  EXPECT_EQ(locks.TryLock(path, second), EWOULDBLOCK);
  EXPECT_EQ(second, -1);
  locks.Unlock(first);
  ASSERT_EQ(locks.TryLock(path, second), 0);
  locks.Unlock(second);
  EXPECT_TRUE(dir.Exists("RECENT.LCK"));  // never deleted
}

TEST(PosixFileLocksTest, SomethingThatIsNoPlainFileIsAnErrorNotABusyLock) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() + "/PIPE.LCK").c_str(), 0600), 0);
  dir.Write("SUB/x", "");
  PosixFileLocks locks;
  int handle = -1;
  // The two are refused at different steps: the pipe opens but fails the regular-file check, while
  // a directory cannot be opened for writing at all.
  for (const char* name : {"/PIPE.LCK", "/SUB"}) {
    int err = locks.TryLock(dir.path() + name, handle);
    EXPECT_NE(err, 0) << name;
    EXPECT_NE(err, EWOULDBLOCK) << name;
    EXPECT_EQ(handle, -1) << name;
  }
}

TEST(LockWithinTest, WaitsForALockThatIsFreedInTime) {
  FakeClock clock;
  FakeFileLocks locks(clock);
  locks.HeldByAnotherUntil(30);
  int handle = -1;
  EXPECT_EQ(LockWithin(locks, clock, "X.LCK", 50, handle), 0);
  EXPECT_TRUE(locks.held());
  EXPECT_GE(clock.MonotonicMs(), 30);
  // Tries fall at 0, 5, 10 and so on, so a lock freed at 30 is noticed less than one retry step
  // later.
  EXPECT_LT(clock.MonotonicMs(), 30 + kLockRetryMs);
}

TEST(LockWithinTest, GivesUpAfterFiftyMillisecondsAndNotLater) {
  FakeClock clock;
  FakeFileLocks locks(clock);
  locks.HeldByAnotherUntil(FakeFileLocks::kForever);
  int handle = -1;
  EXPECT_EQ(LockWithin(locks, clock, "X.LCK", 50, handle), EWOULDBLOCK);
  // Ten sleeps of 5 ms reach the limit exactly; one last try is made at 50 before giving up.
  EXPECT_EQ(clock.MonotonicMs(), 50);
  EXPECT_FALSE(locks.held());
  EXPECT_GT(locks.tries(), 2);  // it asked again while it waited
}

TEST(LockWithinTest, AFailureOtherThanBusyEndsAtOnce) {
  FakeClock clock;
  FakeFileLocks locks(clock);
  locks.FailWith(ENOLCK);
  int handle = -1;
  EXPECT_EQ(LockWithin(locks, clock, "X.LCK", 50, handle), ENOLCK);
  EXPECT_EQ(clock.MonotonicMs(), 0);
  EXPECT_EQ(locks.tries(), 1);
}

TEST(LockWithinTest, ARealLockHeldElsewhereIsWaitedForOnTheClock) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/RECENT.LCK";
  PosixFileLocks locks;
  int other = -1, handle = -1;
  ASSERT_EQ(locks.TryLock(path, other), 0);
  FakeClock clock;
  EXPECT_EQ(LockWithin(locks, clock, path, 50, handle), EWOULDBLOCK);
  EXPECT_EQ(clock.MonotonicMs(), 50);
  locks.Unlock(other);
  // The wait is measured from the clock's reading at the call, so the 50 ms already spent do not
  // count against it.
  EXPECT_EQ(LockWithin(locks, clock, path, 50, handle), 0);
  locks.Unlock(handle);
}

}  // namespace
}  // namespace gabline
