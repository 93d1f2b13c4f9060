/*
 * Checks the account rule as a plain table of user ids, the socket check against real Unix sockets
 * in a temporary directory, and the replacement of control bytes in text.
 */
#include "sys/monitor_peer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

TEST(MonitorPeerTest, OnlyTheMonitorsOwnAccountRootOrForRootTheDirectorysOwnerIsTrusted) {
  struct Case {
    int64_t peer, monitor, dir_owner;
    bool trusted;
  };
  const Case cases[] = {
      {1000, 1000, 1000, true},   // the sysop's own node
      {0, 1000, 1000, true},      // a node run as root
      {1001, 1000, 1001, false},  // another account, though it owns the directory
      {1001, 0, 1001, true},      // root's monitor: the directory's owner runs the BBS
      {1002, 0, 1001, false},     // root's monitor: any other account
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonitorTrustsPeer(c.peer, c.monitor, c.dir_owner), c.trusted)
        << c.peer << " " << c.monitor << " " << c.dir_owner;
  }
}

// Both ends belong to this process, so the peer's uid equals geteuid() and only the name under
// test can cause a refusal.
TEST(MonitorPeerTest, ALinkUnderTheSocketsNameIsRefusedAndTheRealSocketTrusted) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/MON5.SCK";
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying one byte less than the array holds leaves the zero from addr{} as the terminator.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 1), 0);
  ASSERT_EQ(symlink(path.c_str(), (dir.path() + "/MON6.SCK").c_str()), 0);
  int client = socket(AF_UNIX, SOCK_STREAM, 0);
  // A listening Unix socket completes the connection from its backlog, so no accept and no second
  // thread are needed.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const Status trusted = CheckMonitorPeer(client, dir.path(), "MON5.SCK");
  EXPECT_TRUE(trusted.ok()) << trusted.text();
  EXPECT_EQ(CheckMonitorPeer(client, dir.path(), "MON6.SCK").text(), "MON6.SCK is not a socket");
  close(client);
  close(server);
}

TEST(MonitorPeerTest, ControlBytesNeverReachTheSysopsTerminal) {
  // The literal is split after \x9b because a hex escape would otherwise take in the digit 1 that
  // follows.
  EXPECT_EQ(TerminalSafe("Bob\x1b[2J\x07 Smith\x9b"
                         "1m\x7f"),
            "Bob?[2J? Smith?1m?");
  // 0xA0 is the first byte above the C1 range, so it must come through unchanged.
  EXPECT_EQ(TerminalSafe("Caf\xe9 Ren\xa0"), "Caf\xe9 Ren\xa0");
}

}  // namespace
}  // namespace gabline
