// A caller on an inherited socket who sits idle is never dropped by the
// port refresh: an inherited socket cannot be reopened, so the idle windows
// that refresh a serial line must leave it alone, at the prompt and in the
// editor alike.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/time_limits.h"
#include "sys/door_error.h"
#include "sys/socket_channel.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

class SocketIdleTest : public ::testing::Test {
 protected:
  SocketIdleTest() {
    t.MakeRemoteAnsiCaller();
    SessionRecord& s = t.door.session;
    s.DropFileType = kDoor32Sys;
    s.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeftNow = 60;
    t.door.settings.InactivityLimit = 300;
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    caller_fd = fds[0];
    channel = std::make_unique<SocketChannel>(fds[1]);
    int status = 0;
    channel->ComOpen(1, status, 0, 0, 0, 3, 1);
    EXPECT_EQ(status, 6484);
    t.door.io.channel = channel.get();
  }
  ~SocketIdleTest() override {
    t.door.io.channel = &t.channel;
    channel.reset();
    ::close(caller_fd);
  }

  // True when the door's socket still carries bytes both ways.
  bool StillConnected() {
    if (channel->ComCarrierLost()) return false;
    channel->ComSendString("out");
    char buf[8] = {};
    pollfd p{caller_fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1 || ::read(caller_fd, buf, sizeof buf) != 3) return false;
    if (std::string(buf, 3) != "out") return false;
    if (::write(caller_fd, "k", 1) != 1) return false;
    for (int i = 0; i < 200 && !channel->ComCharWaiting(); ++i) ::usleep(10000);
    return channel->ComCharWaiting() && channel->ComReadChar() == 'k';
  }

  TestDoor t;
  int caller_fd = -1;
  std::unique_ptr<SocketChannel> channel;
};

TEST_F(SocketIdleTest, NeverReopenedAcrossTheRefreshWindows) {
  EXPECT_FALSE(channel->CanReopen());
  t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
  const int64_t start = t.clock.MonotonicMs();
  // One check a second for two idle minutes, as the chat's idle prompt
  // (IdleHeartbeat) and the line editor (CheckTimeLimits) make them.
  for (int second = 1; second <= 120; ++second) {
    t.clock.Advance(1000);
    ASSERT_NO_THROW(IdleHeartbeat(t.door)) << second;
    int32_t last = t.door.input.LastKeyTime;
    ASSERT_NO_THROW(CheckTimeLimits(t.door, last)) << second;
  }
  // No refresh pause was taken: only the two minutes that were stepped.
  EXPECT_EQ(t.clock.MonotonicMs() - start, 120000);
  EXPECT_TRUE(StillConnected());
}

}  // namespace
}  // namespace gabline
