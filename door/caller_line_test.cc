#include "door/caller_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gabline {
namespace {

class CallerLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0); }
  void TearDown() override {
    close(pair_[0]);
    close(pair_[1]);
  }
  SessionRecord Door32(int comm, int handle) {
    SessionRecord s;
    s.DropFileType = kDoor32Sys;
    s.CommType = int16_t(comm);
    s.CommHandle = handle;
    return s;
  }
  int pair_[2] = {-1, -1};
};

TEST_F(CallerLineTest, LocalStartIsTheConsoleWhateverTheDropFileSays) {
  DoorSettings settings;
  settings.LocalStart = true;
  EXPECT_EQ(ChooseCallerLine(settings, Door32(2, pair_[0]), -1).kind,
            CallerLineKind::kLocalConsole);
}

TEST_F(CallerLineTest, Door32SocketWinsOverTheCommandLine) {
  DoorSettings settings;
  settings.UseFossil = 1;
  CallerLineChoice c = ChooseCallerLine(settings, Door32(2, pair_[0]), -1);
  EXPECT_EQ(c.kind, CallerLineKind::kSocket);
  EXPECT_EQ(c.fd, pair_[0]);
  EXPECT_TRUE(c.telnet);  // comm type 2 is telnet unless told otherwise
  EXPECT_FALSE(ChooseCallerLine(settings, Door32(2, pair_[0]), 0).telnet);
}

TEST(TelnetDefaultTest, ByCommTypeAndBbsId) {
  const struct {
    int comm;
    const char* id;
    bool telnet;
  } cases[] = {
      {2, "Mystic 1.12 A48", true},
      {2, "Talisman v0.37-dev", true},
      {2, "", true},
      {2, "Synchronet BBS for Linux Version 3.19", false},  // a cleaned stream
      {2, "  synchronet 3.20", false},
      {2, "Not Synchronet", true},  // the name must lead the line
      {0, "Mystic 1.07", false},    // standard I/O carries no telnet
      {1, "Mystic 1.12 A48", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TelnetDefault(c.comm, c.id), c.telnet) << c.id;
}

TEST_F(CallerLineTest, Door32HandleTable) {
  DoorSettings settings;
  struct Case {
    int comm, handle;
    CallerLineKind kind;
  };
  const std::vector<Case> cases = {
      {0, -1, CallerLineKind::kStdio},
      {0, 0, CallerLineKind::kStdio},
      {2, -1, CallerLineKind::kStdio},
      {2, 0, CallerLineKind::kStdio},
      {2, 987, CallerLineKind::kBadHandle},  // not open in this process
      {1, 987, CallerLineKind::kBadHandle},
      {1, -1, CallerLineKind::kSerialPort},  // no handle: the port as before
  };
  for (const Case& c : cases) {
    SessionRecord s = Door32(c.comm, c.handle);
    s.ComPort = 1;
    CallerLineChoice choice = ChooseCallerLine(settings, s, -1);
    EXPECT_EQ(choice.kind, c.kind) << c.comm << " " << c.handle;
    if (c.kind == CallerLineKind::kBadHandle) {
      EXPECT_FALSE(choice.problem.empty());
    }
  }
  // A socket is no serial line.
  EXPECT_EQ(ChooseCallerLine(settings, Door32(1, pair_[0]), -1).kind, CallerLineKind::kBadHandle);
}

TEST_F(CallerLineTest, WithoutDoor32TheCommandLineDecides) {
  DoorSettings settings;
  SessionRecord remote;
  remote.ComPort = 2;
  settings.ComIrq = 4;
  CallerLineChoice c = ChooseCallerLine(settings, remote, -1);
  EXPECT_EQ(c.kind, CallerLineKind::kSerialPort);
  EXPECT_EQ(c.port, 2);
  EXPECT_EQ(c.irq, 4);

  // A drop file that calls the call local: on "/FD" the caller is served
  // there; on a COM port nobody is there to talk to.
  SessionRecord local;
  local.LocalMode = 1;
  EXPECT_EQ(ChooseCallerLine(settings, local, -1).kind, CallerLineKind::kNobody);
  settings.UseFossil = 1;
  EXPECT_EQ(ChooseCallerLine(settings, local, -1).kind, CallerLineKind::kStdio);
  EXPECT_TRUE(ChooseCallerLine(settings, local, 1).telnet);
}

}  // namespace
}  // namespace gabline
