#include "sys/log_rotation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_locks.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

LogRotation In(const TempDir& dir, int64_t max_bytes) {
  return {dir.path() + "/A.LOG", dir.path() + "/A.OLD", dir.path() + "/A.LCK", max_bytes};
}

// The rotation with the machine's locks and clock.
std::string Rotate(const LogRotation& r) {
  SystemClock clock;
  return RotateLogIfFull(DefaultFileSystem(), DefaultFileLocks(), clock, r).text();
}

TEST(LogRotationTest, OnlyALogPastItsSizeIsRotated) {
  TempDir dir;
  dir.Write("A.LOG", std::string(100, 'a'));
  EXPECT_EQ(Rotate(In(dir, 100)), "");  // at the size: not past it
  EXPECT_FALSE(dir.Exists("A.OLD"));
  EXPECT_EQ(Rotate(In(dir, 0)), "");  // no limit
  EXPECT_FALSE(dir.Exists("A.OLD"));
  EXPECT_EQ(Rotate(In(dir, 99)), "");
  EXPECT_EQ(dir.Read("A.OLD"), std::string(100, 'a'));
  EXPECT_FALSE(dir.Exists("A.LOG"));
  EXPECT_TRUE(dir.Exists("A.LCK"));
  EXPECT_EQ(Rotate(In(dir, 99)), "");  // no log at all
}

// Another node holds the lock and rotates meanwhile: once this one gets the
// lock the new log is small again, so the log is rotated once, not twice
// (which would put the fresh lines into the older copy and lose the first).
TEST(LogRotationTest, ANodeThatWaitedForTheLockDoesNotRotateAgain) {
  TempDir dir;
  LogRotation r = In(dir, 10);
  r.lock_wait_ms = 20000;  // the other node lets go long before
  dir.Write("A.LOG", "the full log\n");
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // the other node
    int fd = ::open(r.lock_path.c_str(), O_RDWR | O_CREAT, 0660);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &whole) != 0) ::_exit(1);
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(1);
    ::rename(r.log_path.c_str(), r.old_path.c_str());
    int log = ::open(r.log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0660);
    if (log < 0 || ::write(log, "new\n", 4) != 4) ::_exit(1);
    ::_exit(0);  // the lock goes with the process
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  std::string problem = "not run";
  std::thread waiter([&] { problem = Rotate(r); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach the lock
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  waiter.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(dir.Read("A.OLD"), "the full log\n");
  EXPECT_EQ(dir.Read("A.LOG"), "new\n");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(LogRotationTest, ALockThatCannotBeMadeIsNamed) {
  TempDir dir;
  dir.Write("A.LOG", std::string(50, 'a'));
  LogRotation r = In(dir, 10);
  r.lock_path = dir.path() + "/missing/A.LCK";
  const std::string problem = Rotate(r);
  EXPECT_NE(problem.find("locking " + r.lock_path + " failed (No such file or directory)"),
            std::string::npos)
      << problem;
  EXPECT_FALSE(dir.Exists("A.OLD"));
}

// Any account of the door's group can take the lock and keep it: the
// writer gives up after the bound, on its own clock, and the log stays as
// it was for a later line to rotate.
TEST(LogRotationTest, ALockHeldByAnotherProcessCostsTheBoundAndIsLeftForALaterLine) {
  TempDir dir;
  dir.Write("A.LOG", std::string(50, 'a'));
  FakeClock clock;
  FakeFileLocks locks(clock);
  locks.HeldByAnotherUntil(FakeFileLocks::kForever);
  const LogRotation r = In(dir, 10);
  const std::string problem = RotateLogIfFull(DefaultFileSystem(), locks, clock, r).text();
  EXPECT_EQ(clock.MonotonicMs(), kRotationLockWaitMs);
  EXPECT_EQ(problem, r.lock_path +
                         " was held by another process for 50 ms: the rotation is left to a later "
                         "line");
  EXPECT_FALSE(dir.Exists("A.OLD"));
  locks.HeldByAnotherUntil(0);
  EXPECT_TRUE(RotateLogIfFull(DefaultFileSystem(), locks, clock, r).ok());
  EXPECT_EQ(dir.Read("A.OLD"), std::string(50, 'a'));
  EXPECT_FALSE(locks.held());
}

// A planted link or FIFO under the lock's name is no lock file: the
// rotation is refused, nothing is created through the link, nobody waits.
TEST(LogRotationTest, ALinkOrFifoUnderTheLocksNameIsRefused) {
  TempDir dir;
  dir.Write("A.LOG", std::string(50, 'a'));
  const LogRotation r = In(dir, 10);
  ASSERT_EQ(::symlink((dir.path() + "/elsewhere").c_str(), r.lock_path.c_str()), 0);
  EXPECT_NE(Rotate(r).find("locking " + r.lock_path + " failed"), std::string::npos);
  EXPECT_FALSE(dir.Exists("elsewhere"));
  ASSERT_EQ(::unlink(r.lock_path.c_str()), 0);
  ASSERT_EQ(::mkfifo(r.lock_path.c_str(), 0660), 0);
  EXPECT_NE(Rotate(r).find("locking " + r.lock_path + " failed"), std::string::npos);
  EXPECT_FALSE(dir.Exists("A.OLD"));
}

}  // namespace
}  // namespace gabline
