#include "sys/sysop_file_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

// An account that exists nowhere: the other side of a shared directory.
constexpr uid_t kStranger = 54321;

TEST(SysopFileLinksTest, ALinkCountsOnlyFromTheDoorsAccountTheDirectorysOwnerOrRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  testing::TempDir dir;
  PosixFileSystem fs;
  dir.Write("brief.asc", "the sysop's screen");
  const std::string link = dir.path() + "/brief.ans";
  ASSERT_EQ(symlink((dir.path() + "/brief.asc").c_str(), link.c_str()), 0);
  EXPECT_TRUE(LinkOwnerTrusted(fs, dir.path() + "/brief.asc"));  // no link at all
  EXPECT_TRUE(LinkOwnerTrusted(fs, link));                       // the door's own
  ASSERT_EQ(lchown(link.c_str(), kStranger, kStranger), 0);
  EXPECT_FALSE(LinkOwnerTrusted(fs, link));  // another account's
  ASSERT_EQ(chown(dir.path().c_str(), kStranger, kStranger), 0);
  EXPECT_TRUE(LinkOwnerTrusted(fs, link));  // the directory's owner
  ASSERT_EQ(chown(dir.path().c_str(), 0, 0), 0);
}

}  // namespace
}  // namespace gabline
