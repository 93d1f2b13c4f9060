#include "door/caller_told.h"

#include <gtest/gtest.h>

#include "display/caller_notice.h"
#include "session/sysop_log.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

// Which line the start-up knows decides whether the caller hears why the
// door ends, and the sysop log says so when the caller cannot.
TEST(CallerToldTest, TheLineTheStartUpKnowsGetsTheLineOrTheLogSaysWhyNot) {
  struct Case {
    const char* what;
    bool fd_switch;       // "/FD" on the command line
    bool drop_file_read;  // a DOOR.SYS on COM1 was read
    bool holds_node;      // this session holds its node's lock
    int fossil_answer;    // what opening the line answers
    bool told;
    const char* log;  // a part of the sysop log, "" for none
  };
  const Case cases[] = {
      {"/FD before the drop file", true, false, false, 6484, true, ""},
      {"no /FD before the drop file", false, false, false, 6484, false,
       "The caller was told nothing: the command line has no /FD"},
      {"/FD after the drop file", true, true, false, 6484, true, ""},
      {"COM1 of a node another session may hold", false, true, false, 6484, false,
       "The caller was told nothing: the caller is on COM1, which the door opens only once "
       "this session holds its node"},
      {"COM1 of the session's own node", false, true, true, 6484, true, ""},
      {"a line that does not open", true, false, false, 0, false,
       "The caller was told nothing: the caller's line could not be opened"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.door.settings.UseFossil = c.fd_switch ? 1 : 0;
    t.channel.fossil_answer = c.fossil_answer;
    if (c.drop_file_read) {
      t.door.drop_file_read = true;
      t.door.session.DropFileType = kDoorSys;
      t.door.session.ComPort = 1;
    }
    if (c.holds_node) t.door.node_lock_fd = 42;
    EXPECT_EQ(TellCallerNotServed(t.door), c.told) << c.what;
    EXPECT_EQ(t.channel.sent.find(kUnavailableLine) != std::string::npos, c.told) << c.what;
    const std::string log = t.dir.Read(kSysopLogName);
    if (*c.log == '\0') {
      EXPECT_EQ(log, "") << c.what;
    } else {
      EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    }
  }
}

TEST(CallerToldTest, TheLineGoesOnceAndNeverToTheSysopsOwnTerminal) {
  TestDoor t;
  t.MakeRemoteAnsiCaller();
  t.door.channel_opened = true;
  EXPECT_TRUE(TellCallerNotServed(t.door));
  EXPECT_TRUE(TellCallerNotServed(t.door));
  EXPECT_EQ(t.channel.sent, std::string(kUnavailableLine));

  TestDoor local;
  local.door.settings.LocalStart = true;
  EXPECT_FALSE(TellCallerNotServed(local.door));
  EXPECT_EQ(local.channel.sent, "");
  EXPECT_EQ(local.dir.Read(kSysopLogName), "");
}

}  // namespace
}  // namespace gabline
