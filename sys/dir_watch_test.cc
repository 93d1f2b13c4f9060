#include "sys/dir_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sys/descriptor_handle.h"
#include "sys/file_services.h"
#include "sys/file_system.h"
#include "tests/support/no_dir_watch.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

// The descriptor behind the watch's handle (-1: none).
int Fd(const DirWatch& watch) { return DescriptorHandles::Descriptor(watch.Handle()); }

// True when the watch's descriptor becomes readable within a generous hang limit.
bool Wakes(const DirWatch& watch, int timeout_ms = 5000) {
  struct pollfd p = {Fd(watch), POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

bool Quiet(const DirWatch& watch) {
  struct pollfd p = {Fd(watch), POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

TEST(InotifyDirWatchTest, WakesOnACreateAndOnARenameInto) {
  TempDir dir;
  TempDir elsewhere;
  PosixFileSystem fs;
  InotifyDirWatch watch(dir.path());
  ASSERT_GE(Fd(watch), 0);
  EXPECT_FALSE(watch.Drain());  // nothing yet
  EXPECT_TRUE(Quiet(watch));

  ASSERT_EQ(fs.PublishNew(dir.path() + "/PU143005.5", "hello", 0, "5"), 0);
  EXPECT_TRUE(Wakes(watch));
  EXPECT_TRUE(watch.Drain());
  EXPECT_FALSE(watch.Drain());  // everything was read
  EXPECT_TRUE(Quiet(watch));

  elsewhere.Write("NOD.5", "x");
  ASSERT_EQ(fs.Rename(elsewhere.path() + "/NOD.5", dir.path() + "/NOD.5"), 0);
  EXPECT_TRUE(Wakes(watch));
  EXPECT_TRUE(watch.Drain());

  // A change inside a file that is there is no arrival.
  ASSERT_EQ(fs.Append(dir.path() + "/NOD.5", "more"), 0);
  EXPECT_FALSE(watch.Drain());
}

TEST(InotifyDirWatchTest, AnOverflowCountsAsSomethingHappened) {
  int max_events = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> max_events;
  if (max_events <= 0 || max_events > 100000) GTEST_SKIP() << "queue too long to fill";
  TempDir dir;
  InotifyDirWatch watch(dir.path());
  ASSERT_GE(Fd(watch), 0);
  // Creating files in a subdirectory would not count; renames in place do.
  std::string a = dir.path() + "/A", b = dir.path() + "/B";
  std::ofstream(a) << "x";
  for (int i = 0; i <= max_events; ++i) {
    ASSERT_EQ(rename(i % 2 ? b.c_str() : a.c_str(), i % 2 ? a.c_str() : b.c_str()), 0);
  }
  EXPECT_TRUE(watch.Drain());
  EXPECT_FALSE(watch.Drain());
}

TEST(InotifyDirWatchTest, AWatchedDirectoryThatGoesIsNoLongerTrusted) {
  TempDir dir;
  std::string sub = dir.path() + "/DOOR";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  InotifyDirWatch watch(sub);
  ASSERT_GE(Fd(watch), 0);
  ASSERT_EQ(rmdir(sub.c_str()), 0);
  EXPECT_TRUE(Wakes(watch));
  EXPECT_TRUE(watch.Drain());
  EXPECT_FALSE(watch.Trusted());
}

TEST(InotifyDirWatchTest, NoDescriptorWhenThereIsNothingToWatch) {
  TempDir dir;
  dir.Write("FILE", "x");
  for (std::string path : {dir.path() + "/MISSING", dir.path() + "/FILE"}) {
    InotifyDirWatch watch(path);
    EXPECT_EQ(Fd(watch), -1) << path;
    EXPECT_FALSE(watch.Trusted()) << path;
    EXPECT_FALSE(watch.Drain()) << path;
  }
}

// When no inotify instance can be had (here: no descriptor left, as when the
// per-user instance limit is reached) the watch is absent and untrusted.
TEST(InotifyDirWatchTest, NoInstanceMeansNoWatch) {
  TempDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int top = dup(0);  // the lowest free descriptor
    struct rlimit lim = {rlim_t(top), rlim_t(top)};
    close(top);
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(3);
    InotifyDirWatch watch(dir.path());
    _exit(Fd(watch) == -1 && !watch.Trusted() && !watch.Drain() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(IsTrustedLocalFileSystemTest, LocalAndOtherFileSystems) {
  struct Case {
    const char* path;
    bool trusted;
  };
  const Case cases[] = {
      {"/dev/shm", true},  // tmpfs
      {"/proc", false},    // not a disk at all
      {"/no/such/dir", false},
  };
  for (const auto& c : cases) {
    struct stat st;
    if (c.trusted && stat(c.path, &st) != 0) continue;
    EXPECT_EQ(IsTrustedLocalFileSystem(c.path), c.trusted) << c.path;
  }
}

TEST(NoDirWatchTest, NeverTrusted) {
  NoDirWatch watch;
  EXPECT_EQ(Fd(watch), -1);
  EXPECT_FALSE(watch.Trusted());
  EXPECT_FALSE(watch.Drain());
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

TEST(InotifyDirWatchTest, DrainMatchingKeepsOnlyTheNamesAskedFor) {
  TempDir dir;
  PosixFileSystem fs;
  InotifyDirWatch watch(dir.path());
  ASSERT_GE(Fd(watch), 0);
  auto node5 = [](std::string_view n) { return DosWildcardMatch("PU*.5", n); };
  // Other nodes' files and the temporary names wake nobody.
  ASSERT_EQ(fs.PublishNew(dir.path() + "/PU143005.6", "x", 0, "6"), 0);
  ASSERT_EQ(fs.WriteReplace(dir.path() + "/NOD.5", "x", 0644, "5"), 0);
  std::vector<std::string> names;
  bool overflow = false;
  EXPECT_FALSE(watch.DrainMatching(node5, names, overflow));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(overflow);
  // Another copy may write the name in lower case.
  ASSERT_EQ(fs.PublishNew(dir.path() + "/PU143005.5", "x", 0, "5"), 0);
  dir.Write("pu143006.5", "y");
  EXPECT_TRUE(watch.DrainMatching(node5, names, overflow));
  EXPECT_EQ(names, (std::vector<std::string>{"PU143005.5", "pu143006.5"}));
  EXPECT_FALSE(overflow);
}

TEST(DirStampTest, OnlyASettledUnchangedStampSkipsTheSearch) {
  const int64_t s = 1'000'000'000;
  FileInfo dir;
  dir.exists = true;
  dir.mtime_ns = 100 * s;
  DirStamp stamp;
  EXPECT_FALSE(stamp.Unchanged(dir));  // nothing recorded yet
  // Seen within the granularity of its own stamp: a change in the same
  // tick would not show, so it is not trusted.
  stamp.Record(dir, dir.mtime_ns + s / 2);
  EXPECT_FALSE(stamp.Unchanged(dir));
  stamp.Record(dir, dir.mtime_ns + DirStamp::kGranularityNs);
  EXPECT_TRUE(stamp.Unchanged(dir));
  FileInfo changed = dir;
  changed.mtime_ns += 1;
  EXPECT_FALSE(stamp.Unchanged(changed));
  FileInfo gone;
  EXPECT_FALSE(stamp.Unchanged(gone));
  stamp.Forget();
  EXPECT_FALSE(stamp.Unchanged(dir));
}

}  // namespace
}  // namespace gabline
