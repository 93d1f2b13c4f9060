/*
 * Runs DescriptorUsable over real descriptors: a pipe, a socket pair, a pseudo-terminal and a
 * number that was just closed. One table pairs them with the kinds asked for, so a right kind and
 * a wrong one are both tried.
 */
#include "sys/descriptor_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gabline {
namespace {

TEST(DescriptorUsableTest, OpenAndOfTheKindAsked) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // Duplicating and closing gives a number that was valid a moment ago. Nothing may open a
  // descriptor between here and the loop, or the number could be reused and the "closed" case
  // would fail.
  int closed = dup(pipe_fds[0]);
  close(closed);
  struct Case {
    const char* what;
    int fd;
    bool want_socket, want_tty, usable;
  };
  const Case cases[] = {
      {"negative", -1, false, false, false},
      {"closed", closed, false, false, false},
      {"pipe", pipe_fds[0], false, false, true},
      {"pipe as socket", pipe_fds[0], true, false, false},
      {"pipe as terminal", pipe_fds[0], false, true, false},
      {"socket as socket", sockets[0], true, false, true},
      {"socket as terminal", sockets[0], false, true, false},
      {"terminal as terminal", slave, false, true, true},
      {"terminal as socket", slave, true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DescriptorUsable(c.fd, c.want_socket, c.want_tty), c.usable) << c.what;
  for (int fd : {pipe_fds[0], pipe_fds[1], sockets[0], sockets[1], master, slave}) close(fd);
}

}  // namespace
}  // namespace gabline
