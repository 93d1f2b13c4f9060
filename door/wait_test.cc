#include "door/wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "sys/descriptor_handle.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::DoorEnds;
using testing::TestDoor;

// Two ends of a pipe, closed when the test is done.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    if (fd[0] >= 0) close(fd[0]);
    if (fd[1] >= 0) close(fd[1]);
  }
  int fd[2] = {-1, -1};
};

// A console whose "connection" is a pipe: Service takes its bytes.
class PipeConsole : public FakeConsole {
 public:
  explicit PipeConsole(int fd) : fd_(fd) {}
  std::vector<WaitHandle> WaitHandles() const override { return {DescriptorHandles::Of(fd_)}; }
  void Service() override {
    char buf[16];
    while (read(fd_, buf, sizeof buf) == sizeof buf) {
    }
    ++service_count;
  }
  int service_count = 0;

 private:
  int fd_;
};

// A caller line whose descriptor is a pipe the test writes or closes.
class PipeChannel : public FakeChannel {
 public:
  explicit PipeChannel(int fd) : fd_(fd) {}
  WaitHandle InputHandle() const override { return DescriptorHandles::Of(fd_); }

 private:
  int fd_;
};

class WaitTest : public ::testing::Test {
 protected:
  WaitTest() {
    t.MakeRemoteAnsiCaller();
    t.door.session.DropFileType = kDoor32Sys;
    t.door.session.TimeLeftNow = 60;
  }
  TestDoor t;
};

TEST_F(WaitTest, WithNothingToPollTheClockSleepsTheTimeout) {
  const int64_t before = t.clock.MonotonicMs();
  WakeReasons wake = WaitForEvents(t.door, 700);
  EXPECT_TRUE(wake.timeout);
  EXPECT_EQ(t.clock.MonotonicMs() - before, 700);
  EXPECT_GE(t.console.present_count, 1);
}

TEST_F(WaitTest, PresentsTheScreenWithTheDisplaySwitch) {
  t.door.session.LocalScreenOn = 0;
  WaitForEvents(t.door, 10);
  EXPECT_FALSE(t.console.last_show);
  t.door.session.LocalScreenOn = -1;
  WaitForEvents(t.door, 10);
  EXPECT_TRUE(t.console.last_show);
}

TEST_F(WaitTest, AWaitingKeyOnEitherEndReturnsAtOnce) {
  t.channel.Type("x");
  const int64_t before = t.clock.MonotonicMs();
  EXPECT_TRUE(WaitForEvents(t.door, 1000).caller_input);
  t.channel.input.clear();
  t.console.Press('y');
  EXPECT_TRUE(WaitForEvents(t.door, 1000).local_input);
  EXPECT_EQ(t.clock.MonotonicMs(), before);
}

TEST_F(WaitTest, UntrustedWatchAlwaysReportsAChange) {
  // NoDirWatch: no notification, so every pass must search.
  EXPECT_TRUE(WaitForEvents(t.door, 10).dir_changed);
  EXPECT_TRUE(ReleaseTimeSlice(t.door, 10).dir_changed);
}

TEST_F(WaitTest, ConsoleDescriptorIsServedWhenReady) {
  Pipe p;
  PipeConsole console(p.fd[0]);
  t.door.io.console = &console;
  ASSERT_EQ(write(p.fd[1], "k", 1), 1);
  WaitForEvents(t.door, 5000);
  EXPECT_EQ(console.service_count, 1);
}

TEST_F(WaitTest, CallerDescriptorWakesTheWait) {
  Pipe p;
  PipeChannel line(p.fd[0]);
  t.door.io.channel = &line;
  ASSERT_EQ(write(p.fd[1], "k", 1), 1);
  EXPECT_TRUE(WaitForEvents(t.door, 5000).caller_input);
}

TEST_F(WaitTest, HangUpSignalWakesABlockedWait) {
  Pipe p;
  PipeChannel line(p.fd[0]);
  t.door.io.channel = &line;
  // A real block in poll(), so the real clock and the real wait.
  SystemClock real_clock;
  t.door.io.clock = &real_clock;
  t.door.io.events = &DefaultEventWait();
  InstallHangupSignals(t.door);
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGHUP);
  });
  WakeReasons wake = WaitForEvents(t.door, 60 * 1000);
  signaller.join();
  EXPECT_TRUE(wake.hangup);
  EXPECT_TRUE(t.door.hangup_requested);
}

TEST_F(WaitTest, SigtermCountsAsAHangUpAndSigpipeIsIgnored) {
  InstallHangupSignals(t.door);
  raise(SIGPIPE);  // would end the test binary if not ignored
  EXPECT_FALSE(TakeHangupSignal(t.door));
  raise(SIGTERM);
  EXPECT_TRUE(TakeHangupSignal(t.door));
}

TEST_F(WaitTest, DelaySecondsWaitsOnTheClockAndLeavesKeysUnread) {
  t.channel.Type("abc");
  const int64_t before = t.clock.MonotonicMs();
  DelaySeconds(t.door, 3);
  EXPECT_EQ(t.clock.MonotonicMs() - before, 3000);
  EXPECT_EQ(t.channel.input.size(), 3u);
}

TEST_F(WaitTest, DelaySecondsEndsTheDoorOnAHangUp) {
  t.door.hangup_requested = true;
  EXPECT_TRUE(DoorEnds([&] { DelaySeconds(t.door, 5); }));
}

TEST_F(WaitTest, DelaySecondsInsideTheExitOnlyReturnsEarly) {
  t.door.ending = true;
  t.channel.carrier_lost = true;
  const int64_t before = t.clock.MonotonicMs();
  EXPECT_FALSE(DoorEnds([&] { DelaySeconds(t.door, 5); }));
  EXPECT_EQ(t.clock.MonotonicMs(), before);
}

TEST_F(WaitTest, DelaySecondsSeesTheCallerHangUpOnItsDescriptor) {
  Pipe p;
  PipeChannel line(p.fd[0]);
  t.door.io.channel = &line;
  close(p.fd[1]);  // the caller's side closed
  p.fd[1] = -1;
  EXPECT_TRUE(DoorEnds([&] { DelaySeconds(t.door, 60); }));
}

TEST_F(WaitTest, LocalSessionEndsWhenTheKeyboardInputEnds) {
  t.door.session.LocalMode = 1;
  t.console.input_ended = true;
  EXPECT_TRUE(WaitForEvents(t.door, 1000).hangup);
  EXPECT_TRUE(DoorEnds([&] { DelaySeconds(t.door, 2); }));
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

// A trusted watch on the real directory, as on a local disk.
struct TrustedWatchDoor : testing::TestDoor {
  TrustedWatchDoor() : inotify(dir.path()) {
    MakeRemoteAnsiCaller();
    door.io.watch = &inotify;
  }
  InotifyDirWatch inotify;
};

TEST(WaitHintsTest, WakeDatagramsAndThisNodesFileEventsAreHeardOthersAreNot) {
  TrustedWatchDoor t;
  if (!t.inotify.Trusted()) GTEST_SKIP() << "the temporary directory is not on a local disk";
  const Status opened = WakeSocket::Open(t.door.door_dir, 5, t.door.wake);
  ASSERT_TRUE(opened.ok()) << opened.text();
  PosixFileSystem fs;
  // A sender of ours: the file, then the datagram.
  ASSERT_EQ(fs.PublishNew(t.dir.path() + "/PU143005.5", "a", 0, "5", false), 0);
  SendWake(t.door.door_dir, 5, "PU143005.5");
  // A copy that sends no datagram, and files for other nodes.
  t.dir.Write("pu143006.5", "b");
  t.dir.Write("PU143007.6", "c");
  t.dir.Write("NOD.5", "d");
  SendWake(t.door.door_dir, 5, "PU143008.6");
  WakeReasons woke = WaitForEvents(t.door, 0);
  EXPECT_TRUE(woke.dir_changed);
  EXPECT_FALSE(t.door.heard.overflow);
  EXPECT_EQ(t.door.heard.names,
            (std::vector<std::string>{"PU143005.5", "PU143005.5", "pu143006.5"}));
  // Only other nodes' files since: nothing for this node.
  t.door.heard = {};
  t.dir.Write("PU143009.6", "e");
  EXPECT_FALSE(WaitForEvents(t.door, 0).dir_changed);
  EXPECT_TRUE(t.door.heard.empty());
}

TEST(WaitHintsTest, WithoutAWakeSocketTheWatchStillWakesTheWait) {
  TrustedWatchDoor t;
  if (!t.inotify.Trusted()) GTEST_SKIP() << "the temporary directory is not on a local disk";
  SystemClock real;
  t.door.io.clock = &real;
  t.door.io.events = &DefaultEventWait();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.dir.Write("PU143005.5", "a");
  });
  // Woken by the file long before the timeout (a hang limit, not a timing).
  WakeReasons woke = WaitForEvents(t.door, 60'000);
  writer.join();
  EXPECT_TRUE(woke.dir_changed);
  EXPECT_EQ(t.door.heard.names, std::vector<std::string>{"PU143005.5"});
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

TEST(WaitHintsTest, ADatagramTakesInWhatTheRestingWatchQueuedForThisNode) {
  // Another program's file for node 5 came while the watch rested (it sends
  // no datagram); then one of ours with its datagram. The older file must
  // be heard of now, so that it is shown first.
  TrustedWatchDoor t;
  if (!t.inotify.Trusted()) GTEST_SKIP() << "the temporary directory is not on a local disk";
  const Status opened = WakeSocket::Open(t.door.door_dir, 5, t.door.wake);
  ASSERT_TRUE(opened.ok()) << opened.text();
  t.door.watch_rest_until_ms = t.clock.MonotonicMs() + 60'000;
  t.dir.Write("PU143005.5", "foreign");
  t.dir.Write("PU143006.7", "for another node");
  PosixFileSystem fs;
  ASSERT_EQ(fs.PublishNew(t.dir.path() + "/PU143006.5", "ours", 0, "5", false), 0);
  SendWake(t.door.door_dir, 5, "PU143006.5");
  EXPECT_TRUE(WaitForEvents(t.door, 0).dir_changed);
  std::vector<std::string> heard = t.door.heard.names;
  std::sort(heard.begin(), heard.end());
  heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"PU143005.5", "PU143006.5"}));
  // Still resting: a file for another node alone wakes nothing.
  t.door.heard = {};
  t.dir.Write("PU143007.7", "x");
  EXPECT_FALSE(WaitForEvents(t.door, 0).dir_changed);
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

// A line whose key arrives while the carrier is checked after a wake-up:
// the channel has read it, so poll() will not report it again.
struct KeyOnCarrierCheck : FakeChannel {
  int ComCarrierLost() override {
    if (++checks == 2) Type("x");
    return FakeChannel::ComCarrierLost();
  }
  int checks = 0;
};

TEST(WaitHintsTest, AKeyTheCarrierCheckReadAfterAWakeForOthersEndsTheWait) {
  TrustedWatchDoor t;
  if (!t.inotify.Trusted()) GTEST_SKIP() << "the temporary directory is not on a local disk";
  SystemClock real;
  t.door.io.clock = &real;
  const Status opened = WakeSocket::Open(t.door.door_dir, 5, t.door.wake);
  ASSERT_TRUE(opened.ok()) << opened.text();
  KeyOnCarrierCheck line;
  t.door.io.channel = &line;
  // The watch wakes the wait for another node's file.
  t.dir.Write("PU143005.7", "x");
  WakeReasons woke = WaitForEvents(t.door, 60'000);
  EXPECT_TRUE(woke.caller_input);
  EXPECT_FALSE(woke.timeout);
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

TEST(WaitHintsTest, MessagesHandedOverAreTakenUpToTheBoundAndTheRestWaitInTheSocket) {
  TrustedWatchDoor t;
  ASSERT_TRUE(MessageSocket::Open(t.door.door_dir, 5, t.door.messages).ok());
  MessageSender sender;
  std::vector<DatagramSend> sends{{5, "one", 0}, {5, "two", 0}};
  sender.Send(t.door.door_dir, sends);
  ASSERT_EQ(sends[1].err, 0);
  EXPECT_TRUE(WaitForEvents(t.door, 0).dir_changed);
  EXPECT_EQ(t.door.held.TakeAll(), (std::vector<std::string>{"one", "two"}));
  // A caller typing in the editor lets them pile up: at the bound the socket
  // is left unread, its queue fills and senders are refused (they write
  // files instead).
  while (!t.door.held.full()) t.door.held.Add("held");
  int refused = 0;
  for (int i = 0; i < 100; ++i) {
    std::vector<DatagramSend> one{{5, "more", 0}};
    sender.Send(t.door.door_dir, one);
    if (one[0].err == EAGAIN) ++refused;
    WaitForEvents(t.door, 0);
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(t.door.held.datagrams.size(), HeldDatagrams::kMaxCount);
  t.door.held.TakeAll();
  EXPECT_TRUE(WaitForEvents(t.door, 0).dir_changed);
  EXPECT_EQ(t.door.held.datagrams.size(), size_t(100 - refused));
}

}  // namespace
}  // namespace gabline
