#include "sys/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace gabline {
namespace {

TEST(StatusTest, TheDefaultIsSuccessWithoutTextOrNumber) {
  const Status status;
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(status.error(), 0);
  EXPECT_EQ(status.text(), "");
}

TEST(StatusTest, AFailureFromErrnoCarriesTheNumberAndSaysWhatFailedAndWhy) {
  struct Case {
    int err;
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {EACCES, "cannot bind WAKE5.SCK in /bbs", "cannot bind WAKE5.SCK in /bbs: Permission denied"},
      {ENOENT, "cannot read /bbs/BRIDGE.INI",
       "cannot read /bbs/BRIDGE.INI: No such file or directory"},
      // No context: the system's text alone, as the error report names it.
      {ENOSPC, "", "No space left on device"},
      // A number the system has no name for still reads as a failure.
      {99999, "cannot lock X", std::string("cannot lock X: ") + std::strerror(99999)},
  };
  for (const Case& c : cases) {
    const Status status = Status::FromErrno(c.err, c.what);
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.error(), c.err) << c.what;
    EXPECT_EQ(status.text(), c.text);
  }
}

TEST(StatusTest, AFailureWithATextOfItsOwnKeepsItAsWritten) {
  const Status resolved = Status::Failure("cannot resolve irc.example: Name or service not known");
  EXPECT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error(), 0);
  EXPECT_EQ(resolved.text(), "cannot resolve irc.example: Name or service not known");

  const Status busy = Status::Failure("RECENT.LCK stayed locked for 50 ms", EWOULDBLOCK);
  EXPECT_EQ(busy.error(), EWOULDBLOCK);
  EXPECT_EQ(busy.text(), "RECENT.LCK stayed locked for 50 ms");  // no system text added
}

TEST(StatusTest, AFailureIsNeverSilent) {
  // Even a failure made without a text can be told to the sysop.
  const Status status = Status::Failure("");
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.text().empty());
}

}  // namespace
}  // namespace gabline
