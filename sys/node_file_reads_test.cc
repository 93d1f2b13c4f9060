// Reading the files nodes make for each other, and testing another node's
// lock: a planted link, FIFO, device or huge file is refused, never shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "sys/file_system.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

class NodeFileReadsTest : public ::testing::Test {
 protected:
  std::string P(const std::string& relative) const { return dir.path() + "/" + relative; }
  TempDir dir;
  PosixFileSystem fs;
};

// Each odd file here has a name that a node's file could have, so the refusals rest on what the
// file is and not on what it is called.
TEST_F(NodeFileReadsTest, OnlyAPlainFileOfTheLimitIsRead) {
  dir.Write("secret", "the target's text");
  dir.Write("PU000001.4", "hello\r\n");
  ASSERT_EQ(symlink(P("secret").c_str(), P("PU000002.4").c_str()), 0);
  // A FIFO with no writer: a plain blocking open for reading would wait here for good, so the test
  // also shows that the read returns.
  ASSERT_EQ(mkfifo(P("PU000003.4").c_str(), 0660), 0);
  ASSERT_EQ(mkdir(P("PU000004.4").c_str(), 0770), 0);
  ASSERT_EQ(symlink("/dev/zero", P("PU000005.4").c_str()), 0);
  {
    std::ofstream big(P("PU000006.4"));
    // Seeking to 2147483647 and writing one byte gives a size of 2147483648, far over the 65536
    // bytes allowed below. The block closes the stream, so the size stands before the read.
    big.seekp((int64_t(2) << 30) - 1);  // a 2 GB sparse file
    big.put('x');
  }
  struct Case {
    const char* name;
    int err;
  };
  // PU000002.4 leads to a small readable file and PU000005.4 to a device, yet both give ELOOP: the
  // link itself is refused, whatever it leads to.
  const Case cases[] = {
      {"PU000001.4", 0},      {"PU000002.4", ELOOP}, {"PU000003.4", kErrNotRegularFile},
      {"PU000004.4", EISDIR}, {"PU000005.4", ELOOP}, {"PU000006.4", EFBIG},
      {"PU000007.4", ENOENT},
  };
  for (const Case& c : cases) {
    // A marker text, so that a failed read that cleared or partly filled the caller's string would
    // show.
    std::string data = "untouched";
    EXPECT_EQ(fs.ReadNodeFile(P(c.name), data, 64 * 1024), c.err) << c.name;
    EXPECT_EQ(data, c.err == 0 ? "hello\r\n" : "untouched") << c.name;
  }
  // The plain read still follows a link: sysop files may be links.
  std::string data;
  EXPECT_EQ(fs.ReadFile(P("PU000002.4"), data, 1024), 0);
  EXPECT_EQ(data, "the target's text");
}

TEST_F(NodeFileReadsTest, LinkStatSeesTheLinkAndItsOwner) {
  dir.Write("target", "x");
  ASSERT_EQ(symlink(P("target").c_str(), P("link").c_str()), 0);
  FileInfo info;
  ASSERT_EQ(fs.LinkStat(P("link"), info), 0);
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(info.kind, FileKind::kLink);
  EXPECT_EQ(info.owner.id, int64_t(geteuid()));
  EXPECT_TRUE(info.owner.this_account);
  EXPECT_EQ(info.owner.root, geteuid() == 0);
  ASSERT_EQ(fs.LinkStat(P("target"), info), 0);
  EXPECT_EQ(info.kind, FileKind::kRegular);
  EXPECT_EQ(info.links, 1u);
  // A missing name is no error: the call answers 0 and tells it through exists, which still holds
  // true from the look at the target before.
  ASSERT_EQ(fs.LinkStat(P("missing"), info), 0);
  EXPECT_FALSE(info.exists);
}

TEST_F(NodeFileReadsTest, ALockFileIsHeldOnlyWhileSomeDescriptionLocksIt) {
  EXPECT_EQ(fs.TestLock(P("NODE7.LCK")), LockState::kUnknown);  // missing
  dir.Write("NODE7.LCK", "");
  EXPECT_EQ(fs.TestLock(P("NODE7.LCK")), LockState::kFree);
  // An open file description lock stands for another process's lock: it
  // conflicts with the test's own description.
  int fd = open(P("NODE7.LCK").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // All zero besides type and whence: start 0 and length 0 cover the whole file, and F_OFD_SETLK
  // requires l_pid to be 0.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(fs.TestLock(P("NODE7.LCK")), LockState::kHeld);
  close(fd);
  EXPECT_EQ(fs.TestLock(P("NODE7.LCK")), LockState::kFree);
  // A link under the lock file's name is not tested through.
  ASSERT_EQ(symlink(P("NODE7.LCK").c_str(), P("NODE8.LCK").c_str()), 0);
  EXPECT_EQ(fs.TestLock(P("NODE8.LCK")), LockState::kUnknown);
}

TEST_F(NodeFileReadsTest, NodeFilesAndLogsAreCreatedWithoutWorldAccessAndNeverThroughALink) {
  // A usual mask of 022 would turn 0660 into 0640 and hide world write access; without one the
  // checks see the modes the code itself chooses.
  const mode_t old_mask = umask(0);
  ASSERT_EQ(fs.PublishNew(P("PU000001.4"), "hi\r\n", 0, "4"), 0);
  ASSERT_EQ(fs.Append(P("GABLINE.LOG"), "line\n"), 0);
  struct stat st;
  ASSERT_EQ(stat(P("PU000001.4").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(stat(P("GABLINE.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  umask(old_mask);

  dir.Write("target", "the target");
  ASSERT_EQ(symlink(P("target").c_str(), P("ATRIUM.ERR").c_str()), 0);
  // This link dangles: an append that followed it would create the file elsewhere, which the last
  // check rules out.
  ASSERT_EQ(symlink(P("elsewhere").c_str(), P("SYSOP.LOG").c_str()), 0);
  EXPECT_EQ(fs.Append(P("ATRIUM.ERR"), "line\n"), ELOOP);
  EXPECT_EQ(fs.Append(P("SYSOP.LOG"), "line\n"), ELOOP);
  EXPECT_EQ(dir.Read("target"), "the target");
  EXPECT_FALSE(dir.Exists("elsewhere"));
}

}  // namespace
}  // namespace gabline
