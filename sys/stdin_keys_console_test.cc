/*
 * Drives the console through a pipe and a fake clock, so keys, the escape timeout and the end of
 * input are checked without a terminal or real waiting. Each test writes to the pipe, calls
 * Service() to take the bytes in, then looks at what the console hands out.
 */
#include "sys/stdin_keys_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"
#include "tests/support/fake_clock.h"

namespace gabline {
namespace {

class StdinKeysConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(const std::string& s) {
    ASSERT_EQ(write(fds_[1], s.data(), s.size()), ssize_t(s.size()));
  }
  void CloseInput() {
    close(fds_[1]);
    // The -1 keeps TearDown from closing the same descriptor twice.
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
  FakeClock clock_;
};

TEST_F(StdinKeysConsoleTest, KeysComeOnlyThroughService) {
  StdinKeysConsole console(clock_, fds_[0]);
  EXPECT_EQ(console.WaitHandles(), std::vector<WaitHandle>{DescriptorHandles::Of(fds_[0])});
  Send("hi\x1b[21~");
  // Not yet taken in: a start-up flush leaves the script alone.
  EXPECT_EQ(console.ReadKey(), "");
  console.Service();
  EXPECT_EQ(console.ReadKey(), "h");
  EXPECT_EQ(console.ReadKey(), "i");
  // The length is given because the key starts with a NUL, at which a plain literal would end.
  EXPECT_EQ(console.ReadKey(), std::string("\0D", 2));  // F10
  EXPECT_FALSE(console.InputEnded());
}

TEST_F(StdinKeysConsoleTest, LoneEscOnTheClock) {
  StdinKeysConsole console(clock_, fds_[0]);
  Send("\x1b");
  console.Service();
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.NextDeadlineMs(), 50);
  // No Service() follows the advance, so ReadKey itself must notice that the 50 ms are over.
  clock_.Advance(50);
  EXPECT_EQ(console.ReadKey(), "\x1b");
}

TEST_F(StdinKeysConsoleTest, EndOfInputAfterTheLastKey) {
  StdinKeysConsole console(clock_, fds_[0]);
  Send("q\x1b");
  CloseInput();
  console.Service();
  console.Service();                   // the second read sees the end
  EXPECT_FALSE(console.InputEnded());  // keys still wait
  EXPECT_EQ(console.ReadKey(), "q");
  EXPECT_EQ(console.ReadKey(), "\x1b");  // settled at the end, no timer
  EXPECT_TRUE(console.InputEnded());
  EXPECT_TRUE(console.WaitHandles().empty());
}

}  // namespace
}  // namespace gabline
