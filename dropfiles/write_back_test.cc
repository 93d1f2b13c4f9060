// How a drop file is put back: replaced whole with its mode where a rename
// keeps it as it was, rewritten in place where it would not, and never
// half-written when the disk fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dropfiles/drop_test_util.h"
#include "dropfiles/putsys.h"
#include "sys/door_error.h"
#include "tests/support/faulty_file_system.h"

namespace gabline::testing {
namespace {

const std::string kTribbs = CrLf({"1", "ANN LEE", "PW", "10", "N", "Y", "60"});

// lstat does not follow a symbolic link, so the link itself can be told from its target. The
// struct starts zeroed: a missing path gives mode 0 and inode 0.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

TEST(WriteBackTest, ReplacedWholeWithTheOriginalsMode) {
  TestDoor t;
  ReadAs(t, "TRIBBS.SYS", kTribbs);
  const std::string path = t.dir.path() + "/TRIBBS.SYS";
  chmod(path.c_str(), 0640);
  const ino_t before = StatOf(path).st_ino;
  t.door.session.TimeLeftNow = 50;
  ASSERT_TRUE(WriteDropFile(t.door));
  EXPECT_NE(StatOf(path).st_ino, before);  // a new file renamed over the old
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  EXPECT_NE(t.dir.Read("TRIBBS.SYS").find("\r\n50\r\n"), std::string::npos);
}

TEST(WriteBackTest, SymbolicLinkAndSecondNameAreWrittenInPlace) {
  TestDoor t;
  t.dir.Write("real/TRIBBS.SYS", kTribbs);
  const std::string target = t.dir.path() + "/real/TRIBBS.SYS";
  ASSERT_EQ(symlink(target.c_str(), (t.dir.path() + "/TRIBBS.SYS").c_str()), 0);
  // A rename would leave this second name on the old inode with the old minutes, so reading OTHER
  // after the write proves both names still share one file.
  ASSERT_EQ(link(target.c_str(), (t.dir.path() + "/real/OTHER").c_str()), 0);
  const ino_t before = StatOf(target).st_ino;
  PointAt(t, "TRIBBS.SYS");
  ReadDropFile(t.door);
  t.door.session.TimeLeftNow = 12;
  ASSERT_TRUE(WriteDropFile(t.door));
  EXPECT_TRUE(S_ISLNK(StatOf(t.dir.path() + "/TRIBBS.SYS").st_mode));
  EXPECT_EQ(StatOf(target).st_ino, before);
  EXPECT_NE(t.dir.Read("real/OTHER").find("\r\n12\r\n"), std::string::npos);
}

TEST(WriteBackTest, FullDiskLeavesTheBbssFileAsItWas) {
  TestDoor t;
  FaultyFileSystem faulty(DefaultFileSystem());
  t.door.io.fs = &faulty;
  ReadAs(t, "TRIBBS.SYS", kTribbs);
  // Armed only after the read, so the failure falls on the write-back.
  faulty.Fail(FsOp::kWriteReplace, ENOSPC);
  t.door.session.TimeLeftNow = 5;
  try {
    WriteDropFile(t.door);
    FAIL() << "no error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), 61);
    EXPECT_EQ(e.location(), 210);
  }
  EXPECT_EQ(t.dir.Read("TRIBBS.SYS"), kTribbs);
}

TEST(WriteBackTest, WrittenUnderTheNameItHas) {
  TestDoor t;
  ReadAs(t, "Node1/tribbs.sys", kTribbs);
  t.door.session.TimeLeftNow = 3;
  ASSERT_TRUE(WriteDropFile(t.door));
  // On a case-sensitive file system, writing to the upper-case name would make a second file and
  // leave the one the BBS reads unchanged.
  EXPECT_FALSE(t.dir.Exists("NODE1/TRIBBS.SYS"));
  EXPECT_NE(t.dir.Read("Node1/tribbs.sys").find("\r\n3\r\n"), std::string::npos);
}

}  // namespace
}  // namespace gabline::testing
