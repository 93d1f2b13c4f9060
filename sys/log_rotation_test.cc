#include "sys/log_rotation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

LogRotation In(const TempDir& dir, int64_t max_bytes) {
  return {dir.path() + "/A.LOG", dir.path() + "/A.OLD", dir.path() + "/A.LCK", max_bytes};
}

TEST(LogRotationTest, OnlyALogPastItsSizeIsRotated) {
  TempDir dir;
  FileSystem& fs = DefaultFileSystem();
  dir.Write("A.LOG", std::string(100, 'a'));
  EXPECT_TRUE(RotateLogIfFull(fs, In(dir, 100)).ok());  // at the size: not past it
  EXPECT_FALSE(dir.Exists("A.OLD"));
  EXPECT_TRUE(RotateLogIfFull(fs, In(dir, 0)).ok());  // no limit
  EXPECT_FALSE(dir.Exists("A.OLD"));
  EXPECT_TRUE(RotateLogIfFull(fs, In(dir, 99)).ok());
  EXPECT_EQ(dir.Read("A.OLD"), std::string(100, 'a'));
  EXPECT_FALSE(dir.Exists("A.LOG"));
  EXPECT_TRUE(dir.Exists("A.LCK"));
  EXPECT_TRUE(RotateLogIfFull(fs, In(dir, 99)).ok());  // no log at all
}

// Another node holds the lock and rotates meanwhile: once this one gets the
// lock the new log is small again, so the log is rotated once, not twice
// (which would put the fresh lines into the older copy and lose the first).
TEST(LogRotationTest, ANodeThatWaitedForTheLockDoesNotRotateAgain) {
  TempDir dir;
  const LogRotation r = In(dir, 10);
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
  Status rotated = Status::Failure("not run");
  std::thread waiter([&] { rotated = RotateLogIfFull(DefaultFileSystem(), r); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach the lock
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  waiter.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(rotated.ok()) << rotated.text();
  EXPECT_EQ(dir.Read("A.OLD"), "the full log\n");
  EXPECT_EQ(dir.Read("A.LOG"), "new\n");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(LogRotationTest, ALockThatCannotBeMadeIsNamed) {
  TempDir dir;
  dir.Write("A.LOG", std::string(50, 'a'));
  LogRotation r = In(dir, 10);
  r.lock_path = dir.path() + "/missing/A.LCK";
  const Status problem = RotateLogIfFull(DefaultFileSystem(), r);
  EXPECT_EQ(problem.error(), ENOENT);
  EXPECT_EQ(problem.text(),
            "opening the rotation lock " + r.lock_path + " failed (No such file or directory)");
  EXPECT_FALSE(dir.Exists("A.OLD"));
}

}  // namespace
}  // namespace gabline
