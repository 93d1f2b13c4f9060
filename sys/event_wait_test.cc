/*
 * Tests both waits on real pipes, using the fake clock to see how much time the clock wait lets
 * pass. The signal test goes through the process-wide handlers and pipe, so it must consume both
 * the note and the pipe's contents.
 */
#include "sys/event_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "sys/hangup_signals.h"

namespace gabline {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  // The write end stays open for the whole test; closing it earlier would make the read end report
  // a hang-up and a quiet pipe look ready.
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2];
};

TEST(EventWaitTest, MarksTheReadyDescriptorsOnly) {
  Pipe quiet, busy;
  ASSERT_EQ(write(busy.fds[1], "x", 1), 1);
  std::vector<WaitFd> fds = {{quiet.fds[0], true}, {busy.fds[0], true}};
  FakeClock clock;
  for (EventWait* wait : {static_cast<EventWait*>(&DefaultEventWait()),
                          static_cast<EventWait*>(new ClockEventWait(clock))}) {
    // Stale marks are set on purpose: Wait has to clear the one on the quiet pipe, not just set
    // the one on the busy pipe.
    fds[0].ready = fds[1].ready = true;
    const WaitResult result = wait->Wait(fds, 5000);
    EXPECT_EQ(result.ready, 1);
    EXPECT_FALSE(fds[0].ready);
    EXPECT_TRUE(fds[1].ready);
    if (wait != &DefaultEventWait()) delete wait;
  }
  EXPECT_EQ(clock.MonotonicMs(), 0);  // something was ready: no time passes
}

TEST(EventWaitTest, TheClockWaitLetsTheTimeoutPassOnItsClock) {
  Pipe quiet;
  FakeClock clock;
  ClockEventWait wait(clock);
  std::vector<WaitFd> fds = {{quiet.fds[0], true}};
  EXPECT_EQ(wait.Wait(fds, 1500).ready, 0);
  EXPECT_EQ(clock.MonotonicMs(), 1500);
  std::vector<WaitFd> none;
  EXPECT_EQ(wait.Wait(none, 250).ready, 0);
  // The second wait adds its 250 ms to the 1500 already passed, even with no descriptors to watch.
  EXPECT_EQ(clock.MonotonicMs(), 1750);
}

TEST(EventWaitTest, AHangupSignalEndsTheRealWaitEarly) {
  InstallHangupSignalHandlers();
  // The signal arrives before the wait begins, so it is the byte held in the pipe that ends the
  // 60-second wait, not an interrupted poll.
  raise(SIGHUP);
  Pipe quiet;
  std::vector<WaitFd> fds = {{quiet.fds[0], true}};
  const WaitResult result = DefaultEventWait().Wait(fds, 60 * 1000);
  EXPECT_TRUE(result.signalled);
  EXPECT_EQ(result.ready, 0);
  EXPECT_TRUE(TakeHangupSignalNote());
  // Taking the note clears it, so one signal is reported once.
  EXPECT_FALSE(TakeHangupSignalNote());
  // The pipe was drained: the next wait is not woken by the same signal.
  std::vector<WaitFd> none;
  EXPECT_FALSE(DefaultEventWait().Wait(none, 0).signalled);
}

}  // namespace
}  // namespace gabline
