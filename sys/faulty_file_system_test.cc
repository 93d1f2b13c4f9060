/*
 * Tries the failure-injecting file system on a temporary directory, first by direct calls and then
 * underneath FileServices. A planned failure names an operation, an errno and optionally the call
 * it starts at and how many calls it hits. Calls outside that range do their real work, which the
 * tests confirm by looking for the files.
 */
#include "tests/support/faulty_file_system.h"

#include <gtest/gtest.h>

#include "sys/file_services.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  std::string P(const std::string& relative) const { return dir.path() + "/" + relative; }
  TempDir dir;
  FaultyFileSystem fs{DefaultFileSystem()};
};

TEST_F(FaultyFileSystemTest, FailsTheChosenCallAndNoOther) {
  // The 2 picks the second call: PU1.5 and PU3.5 are written, PU2.5 gets ENOSPC. The failed call
  // still counts, hence 3 calls and 1 failure.
  fs.Fail(FsOp::kPublishNew, ENOSPC, 2);
  EXPECT_EQ(fs.PublishNew(P("PU1.5"), "one", 0, "5"), 0);
  EXPECT_EQ(fs.PublishNew(P("PU2.5"), "two", 0, "5"), ENOSPC);
  EXPECT_EQ(fs.PublishNew(P("PU3.5"), "three", 0, "5"), 0);
  EXPECT_TRUE(dir.Exists("PU1.5"));
  EXPECT_FALSE(dir.Exists("PU2.5"));  // the failed call did nothing
  EXPECT_TRUE(dir.Exists("PU3.5"));
  EXPECT_EQ(fs.Calls(FsOp::kPublishNew), 3);
  EXPECT_EQ(fs.Failures(FsOp::kPublishNew), 1);
  EXPECT_EQ(fs.WriteReplace(P("NODE.DAT"), "x", 0644, "5"), 0);  // other operations go on
}

TEST_F(FaultyFileSystemTest, FailsEveryCallUntilHealed) {
  dir.Write("A", "a");
  std::string out;
  // Starting at call 1 with a count of -1, the failure has no end of its own; only Heal stops it.
  fs.Fail(FsOp::kReadFile, EIO, 1, -1);
  EXPECT_EQ(fs.ReadFile(P("A"), out, 10), EIO);
  EXPECT_EQ(fs.ReadFile(P("A"), out, 10), EIO);
  fs.Heal();
  EXPECT_EQ(fs.ReadFile(P("A"), out, 10), 0);
  EXPECT_EQ(out, "a");
}

// The file services turn the failures into their result codes and go on.
TEST_F(FaultyFileSystemTest, FileServicesReportTheFailures) {
  dir.Write("NOD.5", "x");
  dir.Write("PU1.5", "x");
  FileServices files(fs);
  int status = -1;

  fs.Fail(FsOp::kRemove, EACCES);
  files.KillFiles(P("NOD.5"), status);
  EXPECT_EQ(status, 5);
  EXPECT_TRUE(dir.Exists("NOD.5"));

  fs.Fail(FsOp::kListDir, EIO);
  files.FindFirst(P("PU*.5"), 0, status);
  EXPECT_EQ(status, 5);
  files.FindFirst(P("PU*.5"), 0, status);  // the next search works again
  EXPECT_EQ(status, 0);

  // Without a count the failure hits one call: the first answer is 0, the second is -1, which here
  // means the file opens.
  fs.Fail(FsOp::kCanRead, EIO);
  EXPECT_EQ(files.CanOpen(P("PU1.5")), 0);
  EXPECT_EQ(files.CanOpen(P("PU1.5")), -1);

  // NOD.5 still exists, since its removal failed above, yet a failing stat makes it count as
  // missing.
  fs.Fail(FsOp::kStat, EIO, 1, -1);
  EXPECT_EQ(files.FileMissing(P("NOD.5")), -1);
  files.FindFirst(P("PU*.5"), 0, status);
  EXPECT_EQ(status, 5);
}

}  // namespace
}  // namespace gabline
