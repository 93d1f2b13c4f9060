#include "sys/event_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"
#include "sys/hangup_signals.h"
#include "tests/support/clock_event_wait.h"
#include "tests/support/fake_clock.h"

namespace gabline {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  WaitHandle Reading() const { return DescriptorHandles::Of(fds[0]); }
  WaitHandle Writing() const { return DescriptorHandles::Of(fds[1]); }
  int fds[2];
};

TEST(EventWaitTest, MarksTheReadyHandlesOnly) {
  Pipe quiet, busy;
  ASSERT_EQ(write(busy.fds[1], "x", 1), 1);
  std::vector<WaitOn> fds = {{quiet.Reading()}, {busy.Reading()}};
  FakeClock clock;
  for (EventWait* wait : {static_cast<EventWait*>(&DefaultEventWait()),
                          static_cast<EventWait*>(new ClockEventWait(clock))}) {
    // Stale marks from an earlier wait: the quiet pipe comes back false only because Wait clears
    // each mark itself.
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
  std::vector<WaitOn> fds = {{quiet.Reading()}};
  EXPECT_EQ(wait.Wait(fds, 1500).ready, 0);
  EXPECT_EQ(clock.MonotonicMs(), 1500);
  std::vector<WaitOn> none;
  // An empty list still sleeps its whole timeout, so the clock goes from 1500 to 1750.
  EXPECT_EQ(wait.Wait(none, 250).ready, 0);
  EXPECT_EQ(clock.MonotonicMs(), 1750);
}

TEST(EventWaitTest, AHangupSignalEndsTheRealWaitEarly) {
  InstallHangupSignalHandlers();
  // raise() returns only after the handler has run, so the signal is there before the wait begins.
  raise(SIGHUP);
  Pipe quiet;
  std::vector<WaitOn> fds = {{quiet.Reading()}};
  const WaitResult result = DefaultEventWait().Wait(fds, 60 * 1000);
  EXPECT_TRUE(result.signalled);
  EXPECT_EQ(result.ready, 0);
  // Draining the pipe leaves this note standing; taking it once clears it.
  EXPECT_TRUE(TakeHangupSignalNote());
  EXPECT_FALSE(TakeHangupSignalNote());
  // The pipe was drained: the next wait is not woken by the same signal.
  std::vector<WaitOn> none;
  EXPECT_FALSE(DefaultEventWait().Wait(none, 0).signalled);
}

TEST(EventWaitTest, RoomToWriteIsWaitedOnWhenAsked) {
  Pipe pipe;
  // Without O_NONBLOCK the filling loop below would hang on the full pipe instead of ending with a
  // failed write.
  ASSERT_EQ(fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK), 0);
  std::vector<WaitOn> items = {{pipe.Writing(), true, false}, {WaitHandle(), true, true}};
  EXPECT_EQ(DefaultEventWait().Wait(items, 0).ready, 0);  // no input on a write end
  items[0].write = true;
  EXPECT_EQ(DefaultEventWait().Wait(items, 0).ready, 1);
  EXPECT_TRUE(items[0].ready);
  EXPECT_FALSE(items[1].ready);  // no handle is never ready
  // A full pipe has no room.
  const std::string block(4096, 'x');
  while (write(pipe.fds[1], block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(DefaultEventWait().Wait(items, 0).ready, 0);
  EXPECT_FALSE(items[0].ready);
}

}  // namespace
}  // namespace gabline
