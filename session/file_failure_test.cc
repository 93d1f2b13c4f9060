/*
 * Checks the sentence for a failed file operation and the way its reason travels: from FileFailure
 * into the thrown DoorError and from there, handed over by the test, into AppendErrorLog. The
 * errno values are passed in directly, so no real file operation has to fail. The logs are then
 * read back from the test door's directory.
 */
#include "session/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "session/error_log.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

TEST(FileErrorTextTest, NamesTheFileItsDirectoryTheOperationAndTheReason) {
  struct Case {
    std::string operation, path;
    int err;
    std::string closed, want;
  };
  // The first two cases differ only in the closed directory: the file's own directory is not named
  // twice, a parent is spelled out. The last two cover a path without a slash and a file directly
  // in the root.
  const Case cases[] = {
      {"open", "/srv/bbs/node1/DOOR.SYS", EACCES, "/srv/bbs/node1",
       "cannot open DOOR.SYS in /srv/bbs/node1: Permission denied (the directory cannot be "
       "entered)"},
      {"open", "/srv/bbs/node1/DOOR.SYS", EACCES, "/srv/bbs",
       "cannot open DOOR.SYS in /srv/bbs/node1: Permission denied (the directory /srv/bbs "
       "cannot be entered)"},
      {"lock", "/bbs/doors/gabline/NODE3.LCK", EACCES, "",
       "cannot lock NODE3.LCK in /bbs/doors/gabline: Permission denied"},
      {"read", "DOOR.SYS", ENOENT, "", "cannot read DOOR.SYS in .: No such file or directory"},
      {"write", "/NOD.1", ENOSPC, "", "cannot write NOD.1 in /: No space left on device"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileErrorText(c.operation, c.path, c.err, c.closed), c.want) << c.path;
}

TEST(FileFailureTest, OneSysopLogLineAndTheReportNamesTheReason) {
  TestDoor t;
  t.door.session.NodeNumber = 3;
  const std::string path = t.dir.path() + "/node3/DOOR.SYS";
  std::string reason;
  try {
    FileFailure(t.door, EACCES, 130, "open", path);
    // Reached only if FileFailure returned instead of throwing.
    FAIL() << "no door error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), kErrPermissionDenied);
    EXPECT_EQ(e.location(), 130);
    reason = e.reason();
  }
  // The bare reason also shows that no closed directory was found on the way; otherwise a suffix
  // would follow it.
  EXPECT_EQ(reason, "Permission denied");
  AppendErrorLog(t.door, kErrPermissionDenied, 130, reason);
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(
      log.find("Node 3: cannot open DOOR.SYS in " + t.dir.path() + "/node3: Permission denied\n"),
      std::string::npos)
      << log;
  // The sysop log writes the plain number, while the error log pads it with blanks, so the two
  // expectations differ in spacing.
  EXPECT_NE(log.find("ERROR # 70 in Line 130: Permission denied\n"), std::string::npos) << log;
  // The error log's line is the design's, whatever the reason.
  EXPECT_NE(t.dir.Read(kErrorLogName).find("Portico: ERROR #  70  in Line 130  ON "),
            std::string::npos);
}

// The reason travels with its own failure: a file failure that was caught
// and survived leaves nothing behind for a later, unrelated report.
TEST(FileFailureTest, AReasonNeverOutlivesItsFailure) {
  TestDoor t;
  t.door.session.NodeNumber = 3;
  try {
    FileFailure(t.door, ENOSPC, 130, "write", t.dir.path() + "/NOD.3");
  } catch (const DoorError& e) {
    EXPECT_EQ(e.reason(), "No space left on device");
  }
  // No reason is passed here, so the line must fall back to the table's text for 53, not to the
  // disk-full reason caught above.
  AppendErrorLog(t.door, kErrFileNotFound, 7);
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(log.find("ERROR # 53 in Line 7: File not found\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace gabline
