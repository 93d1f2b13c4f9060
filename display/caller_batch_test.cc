/*
 * Counts channel writes to show that a CallerBatch joins them without changing the bytes. One test
 * compares a batched run with an unbatched one, the other covers Flush and a switch to a local
 * session.
 */
#include "display/caller_batch.h"

#include <gtest/gtest.h>

#include "display/clear_screen.h"
#include "display/display.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

// Counts the writes that reach the caller's line.
struct CountingChannel : FakeChannel {
  void ComSendString(std::string_view text) override {
    ++writes;
    FakeChannel::ComSendString(text);
  }
  int writes = 0;
};

class CallerBatchTest : public ::testing::Test {
 protected:
  CallerBatchTest() {
    t.MakeRemoteAnsiCaller();
    t.door.io.channel = &line;
  }
  void Print(const std::string& text) {
    std::string s = text;
    ColorPrint(t.door, s, {.fore = 7, .newLine = 1});
  }
  testing::TestDoor t;
  CountingChannel line;
};

TEST_F(CallerBatchTest, EverythingSentWhileItLivesGoesOutAsOneWriteInOrder) {
  std::string unbatched;
  Print("one");
  ClrEol(t.door, 5, 1, 0);
  Print("two");
  unbatched = line.TakeSent();
  const int unbatched_writes = line.writes;
  line.writes = 0;
  // The first run moved the tracked cursor; both must start from the same state for their bytes to
  // match.
  t.door.screen = ScreenState{};
  {
    CallerBatch batch(t.door);
    Print("one");
    ClrEol(t.door, 5, 1, 0);
    {
      CallerBatch inner(t.door);  // nested: only the outermost sends
      Print("two");
    }
    EXPECT_EQ(line.writes, 0);
  }
  EXPECT_EQ(line.writes, 1);
  EXPECT_GT(unbatched_writes, 1);
  EXPECT_EQ(line.TakeSent(), unbatched);
  // Closed: the next text goes out at once.
  Print("three");
  // One write came from the batch, so more than one proves the new text was sent.
  EXPECT_GT(line.writes, 1);
}

TEST_F(CallerBatchTest, FlushSendsWhatCameSoFarAndALocalSessionSendsNothing) {
  CallerBatch batch(t.door);
  Print("first");
  batch.Flush();
  EXPECT_EQ(line.writes, 1);
  Print("second");
  EXPECT_EQ(line.writes, 1);
  t.door.session.LocalMode = 1;
  batch.Flush();
  // Send empties the batch before SendCallerText returns early for the local session, so "second"
  // is dropped, not kept.
  EXPECT_EQ(line.writes, 1);
}

}  // namespace
}  // namespace gabline
