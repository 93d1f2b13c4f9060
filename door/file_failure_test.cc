/*
 * Checks the texts a sysop gets when something about a file goes wrong: the sentence itself, its
 * way through the sysop log and the error report, the fallback to the system log, and the reasons
 * for empty path tokens. The log tests read the files back from the test directory, so they cover
 * the written line and not just the string that was passed in.
 */
#include "door/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "door/door_config.h"
#include "door/door_exit.h"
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
  // The first two cases differ only in the closed directory: when it is the file's own it is not
  // named again, when it is a parent it is. The last two cover a path without a slash and a file
  // directly under the root. The expected reasons are the wording strerror gives on Linux.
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
  // Nothing opens this path; the failure comes entirely from the EACCES passed in. The test does
  // not create node3, and the expected log line has no remark about a closed directory.
  const std::string path = t.dir.path() + "/node3/DOOR.SYS";
  try {
    FileFailure(t.door, EACCES, 130, "open", path);
    FAIL() << "no door error";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code(), kErrPermissionDenied);
    EXPECT_EQ(e.location(), 130);
  }
  // Called by hand in place of ErrorText. It has to run on the same door after FileFailure,
  // because the reason in its sysop-log line comes from door.failure_reason.
  AppendErrorLog(t.door, kErrPermissionDenied, 130);
  const std::string log = t.dir.Read(kSysopLogName);
  EXPECT_NE(log.find("Node 3: cannot open DOOR.SYS in " + t.dir.path() +
                     "/node3: Permission denied\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ERROR # 70 in Line 130: Permission denied\n"), std::string::npos) << log;
  // The error log's line is the design's, whatever the reason.
  EXPECT_NE(t.dir.Read(kErrorLogName).find("Portico: ERROR #  70  in Line 130  ON "),
            std::string::npos);
}

TEST(SysopLogTest, ALogThatCannotBeWrittenGoesToTheSystemLog) {
  TestDoor t;
  t.door.session.NodeNumber = 4;
  // A door directory that does not exist makes opening the log fail. The system log must then get
  // the log's path, the reason and the complete line with its time stamp and node, so the message
  // itself is not lost.
  t.door.door_dir = t.dir.path() + "/missing";
  SysopLog(t.door, "cannot lock NODE4.LCK in somewhere: Permission denied");
  ASSERT_EQ(t.system_log.lines.size(), 1u);
  EXPECT_EQ(t.system_log.lines[0],
            t.door.door_dir + "/GABLINE.LOG cannot be written (No such file or directory): "
                              "03-03-2026 14:30:05 Node 4: cannot lock NODE4.LCK in somewhere: "
                              "Permission denied");
  // A log that can be written sends nothing there.
  t.door.door_dir = t.dir.path();
  SysopLog(t.door, "fine");
  EXPECT_EQ(t.system_log.lines.size(), 1u);
}

TEST(PathTokensTest, EveryEmptyTokenSaysWhy) {
  const EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    // Set but empty, which must give a different reason from the nullopt of a variable that is not
    // set.
    if (name == "PCBNODE") return "";
    if (name == "PCBDIR") return "/pcb/";
    return std::nullopt;
  };
  struct Case {
    std::string in;
    int node;
    std::vector<std::string> why;
  };
  // %NODE% is filled from the node argument and not from the environment: 0 counts as no node
  // given, while 2 expands without a reason.
  const Case cases[] = {
      {"%SBBSNODE%DOOR.SYS", 0,
       {"the token %SBBSNODE% is empty: the variable SBBSNODE is not set"}},
      {"/bbs/node%PCBNODE%/DOOR.SYS", 0,
       {"the token %PCBNODE% is empty: the variable PCBNODE is empty"}},
      {"/bbs/n%NODE%/DOOR32.SYS", 0,
       {"the token %NODE% is empty: the command line has no /NODE:n word"}},
      {"/bbs/n%NODE%/DOOR32.SYS", 2, {}},
      {"%PCBDIR%DOOR.SYS", 0, {}},
      {"/bbs/DOOR.SYS", 0, {}},
  };
  for (const Case& c : cases) {
    // A fresh list for each path, compared as a whole, so a surplus reason fails the case just as
    // a missing one does.
    std::vector<std::string> why;
    ExpandPathTokens(c.in, env, c.node, &why);
    EXPECT_EQ(why, c.why) << c.in;
  }
}

}  // namespace
}  // namespace gabline
