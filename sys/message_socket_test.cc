/*
 * Runs real sockets in a temporary directory, with sender and receivers in one process and one
 * thread. A send finishes before a read begins, so datagrams wait in the kernel's queue until a
 * test drains them, and queue limits show up as error codes instead of delays. Most cases send
 * through MessageSender and compare its error for each entry with what the receiving socket then
 * yields. Others shape the directory entry, the held store or the raw datagram by hand to reach
 * one particular check.
 */
#include "sys/message_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

// A failed open is recorded without stopping the test and gives null, so a caller that
// dereferences the result should assert it first.
std::unique_ptr<MessageSocket> Opened(const std::string& dir, int node) {
  std::unique_ptr<MessageSocket> socket;
  const Status status = MessageSocket::Open(dir, node, socket);
  EXPECT_TRUE(status.ok()) << status.text();
  return socket;
}

// The fresh store limits one call to what HeldDatagrams takes before it is full, 100 datagrams or
// 256 KiB; the rest stays in the socket. The dropped count is not passed on.
std::vector<std::string> Take(MessageSocket& socket) {
  HeldDatagrams held;
  uint64_t dropped = 0;
  socket.Drain(held, dropped);
  return held.TakeAll();
}

// Sends `datagram` to each of `nodes`; the errors, in order.
std::vector<int> SendTo(MessageSender& sender, const std::string& dir,
                        const std::vector<int>& nodes, const std::string& datagram) {
  std::vector<DatagramSend> sends;
  // Starting from -1, which is neither success nor an errno value, shows that Send wrote each
  // outcome. The entry holds just a view of the text, so `datagram` has to outlive the call.
  for (int k : nodes) sends.push_back(DatagramSend{k, datagram, -1});
  sender.Send(dir, sends);
  std::vector<int> errs;
  for (const DatagramSend& s : sends) errs.push_back(s.err);
  return errs;
}

TEST(MessageSocketTest, ADatagramSentArrivesWholeOnceAndTheSocketIsOwnerOnly) {
  TempDir dir;
  auto five = Opened(dir.path(), 5);
  auto six = Opened(dir.path(), 6);
  ASSERT_TRUE(five && six);
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() + "/MSG5.SCK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  MessageSender sender;
  // Exactly the limit must pass; one byte more is refused with EMSGSIZE.
  const std::string big(kMaxMessageDatagramBytes, 'x');
  EXPECT_EQ(SendTo(sender, dir.path(), {5, 6, 5}, "one"), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(SendTo(sender, dir.path(), {5}, big), std::vector<int>{0});
  EXPECT_EQ(Take(*five), (std::vector<std::string>{"one", "one", big}));
  EXPECT_EQ(Take(*six), std::vector<std::string>{"one"});
  EXPECT_TRUE(Take(*five).empty());
}

TEST(MessageSocketTest, WhatIsNotThisAccountsOwnLiveSocketIsNeverSentTo) {
  TempDir dir;
  auto path = [&](const std::string& name) { return dir.path() + "/" + name; };
  auto open_to_others = Opened(dir.path(), 2);
  ASSERT_EQ(chmod(path("MSG2.SCK").c_str(), 0666), 0);
  // A dead session's socket: bound, its process gone, its name left.
  {
    auto dead = Opened(dir.path(), 3);
    // The second hard link keeps the socket's inode when closing removes MSG3.SCK. Renamed back,
    // it passes the owner and mode checks, so the refusal comes from the kernel: ECONNREFUSED.
    ASSERT_EQ(link(path("MSG3.SCK").c_str(), path("keep").c_str()), 0);
  }
  ASSERT_EQ(rename(path("keep").c_str(), path("MSG3.SCK").c_str()), 0);
  auto target = Opened(dir.path(), 9);
  // The link leads to a live, acceptable socket, so following it would deliver the line. The
  // sender uses lstat, sees a link and reports ENOTSOCK.
  ASSERT_EQ(symlink(path("MSG9.SCK").c_str(), path("MSG4.SCK").c_str()), 0);
  dir.Write("MSG6.SCK", "a file");
  std::vector<int> nodes{1, 2, 3, 4, 6};
  std::vector<int> expected{ENOENT, EACCES, ECONNREFUSED, ENOTSOCK, ENOTSOCK};
  // Another account's socket (only root can make one here).
  auto other = Opened(dir.path(), 7);
  if (geteuid() == 0 && chown(path("MSG7.SCK").c_str(), 47012, 47012) == 0) {
    nodes.push_back(7);
    expected.push_back(EACCES);
  }
  MessageSender sender;
  EXPECT_EQ(SendTo(sender, dir.path(), nodes, "secret"), expected);
  EXPECT_TRUE(Take(*open_to_others).empty());
  EXPECT_TRUE(Take(*target).empty());
  EXPECT_TRUE(Take(*other).empty());
  EXPECT_EQ(SendTo(sender, dir.path(), {9}, std::string(kMaxMessageDatagramBytes + 1, 'x')),
            std::vector<int>{EMSGSIZE});
}

TEST(MessageSocketTest, AFullQueueRefusesTheRestAndNothingSentIsLost) {
  TempDir dir;
  auto five = Opened(dir.path(), 5);
  ASSERT_TRUE(five);
  MessageSender sender;
  int sent = 0, refused = 0;
  for (int i = 0; i < 200; ++i) {
    const int err = SendTo(sender, dir.path(), {5}, std::to_string(i))[0];
    if (err == 0) {
      ++sent;
    } else {
      EXPECT_EQ(err, EAGAIN);
      ++refused;
    }
  }
  EXPECT_GT(sent, 0);
  EXPECT_GT(refused, 0);
  // A single Take has to empty the queue for the counts to match, which needs `sent` to stay
  // within the store's 100.
  const std::vector<std::string> got = Take(*five);
  ASSERT_EQ(int(got.size()), sent);
  // Nothing is read during the loop, so once the queue is full it stays full: the accepted
  // datagrams are the first ones, and each text equals its index.
  for (int i = 0; i < sent; ++i) EXPECT_EQ(got[size_t(i)], std::to_string(i));
}

TEST(MessageSocketTest, AFanOutOfTheLargestDatagramsHasRoomForEveryRecipient) {
  // 99 recipients that do not read yet, each sent the largest datagram:
  // more than one socket's buffer holds, so the fan-out is spread.
  TempDir dir;
  std::vector<std::unique_ptr<MessageSocket>> sockets;
  std::vector<int> nodes;
  for (int k = 1; k <= 99; ++k) {
    sockets.push_back(Opened(dir.path(), k));
    nodes.push_back(k);
  }
  const std::string big(kMaxMessageDatagramBytes, 'y');
  MessageSender sender;
  // Each datagram is charged 33,280 bytes: 16,384 + 384 rounds up to 32,768, plus 512. With a
  // granted buffer of 425,984, for example, a socket takes 12, so 99 need nine sockets, within the
  // limit of 16.
  EXPECT_EQ(SendTo(sender, dir.path(), nodes, big), std::vector<int>(99, 0));
  for (auto& s : sockets) EXPECT_EQ(Take(*s), std::vector<std::string>{big});
  // The charge estimate is never short of what the kernel takes.
  EXPECT_GE(MessageSender::Charge(100), 768u);
  // 1,500 + 384 rounds up to 2,048, plus 512 makes 2,560.
  EXPECT_GE(MessageSender::Charge(1500), 2304u);
  EXPECT_GE(MessageSender::Charge(8000), 16640u);
}

TEST(MessageSocketTest, HeldDatagramsStopAtTheirBoundAndTheRestWaitInTheSocket) {
  TempDir dir;
  auto five = Opened(dir.path(), 5);
  ASSERT_TRUE(five);
  MessageSender sender;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(SendTo(sender, dir.path(), {5}, "m")[0], 0);
  HeldDatagrams held;
  while (held.datagrams.size() + 2 < HeldDatagrams::kMaxCount) held.Add("x");
  uint64_t dropped = 0;
  // The store holds 98, so Drain asks the kernel for two datagrams, not its usual eight; asking
  // for more would take datagrams off the socket with no place to keep them.
  EXPECT_TRUE(five->Drain(held, dropped));
  EXPECT_TRUE(held.full());
  EXPECT_EQ(held.datagrams.size(), HeldDatagrams::kMaxCount);
  held.TakeAll();
  EXPECT_TRUE(held.empty());
  // full() also looks at the byte total, so a stale one could keep Drain from reading into an
  // empty store.
  EXPECT_EQ(held.bytes, 0u);
  // The three left are still there, in order.
  EXPECT_EQ(Take(*five), (std::vector<std::string>{"m", "m", "m"}));
  // Bytes bound the store too.
  held.Add(std::string(HeldDatagrams::kMaxBytes, 'z'));
  EXPECT_TRUE(held.full());
}

TEST(MessageSocketTest, AnOversizedDatagramIsDroppedAndCountedAnEarlierSessionsAreDiscarded) {
  TempDir dir;
  auto five = Opened(dir.path(), 5);
  ASSERT_TRUE(five);
  // Another writer of this account, past the largest datagram.
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = dir.path() + "/MSG5.SCK";
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int size = 1 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  const std::string huge(kMaxMessageDatagramBytes + 100, 'h');
  // A raw socket is needed because MessageSender refuses this size itself. Drain's buffer is 100
  // bytes too short, so the kernel marks the datagram MSG_TRUNC and it is counted, while "ok"
  // behind it still arrives.
  ASSERT_EQ(
      sendto(fd, huge.data(), huge.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
      ssize_t(huge.size()));
  ASSERT_EQ(sendto(fd, "ok", 2, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 2);
  HeldDatagrams held;
  uint64_t dropped = 0;
  EXPECT_TRUE(five->Drain(held, dropped));
  EXPECT_EQ(dropped, 1u);
  EXPECT_EQ(held.TakeAll(), std::vector<std::string>{"ok"});
  ASSERT_EQ(sendto(fd, "old", 3, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 3);
  five->Discard();
  EXPECT_TRUE(Take(*five).empty());
  close(fd);
}

TEST(MessageSocketTest, ALongDoorDirectoryIsReachedByRelativeNamesAndClosingRemovesItsName) {
  TempDir dir;
  std::string deep = dir.path();
  // At 120 bytes or more the directory alone overflows a socket address's path, so Send has to
  // enter it and use bare names.
  while (deep.size() < 120) {
    deep += "/a-long-directory-name";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  auto five = Opened(deep, 5);
  ASSERT_TRUE(five);
  MessageSender sender;
  // Every entry starts as ENOENT in case the directory cannot be entered; the 0 for node 5 shows
  // it was, so node 6's error is its own.
  EXPECT_EQ(SendTo(sender, deep, {5, 6}, "deep"), (std::vector<int>{0, ENOENT}));
  EXPECT_EQ(Take(*five), std::vector<std::string>{"deep"});
  five.reset();
  struct stat st {};
  EXPECT_NE(lstat((deep + "/MSG5.SCK").c_str(), &st), 0);
}

}  // namespace
}  // namespace gabline
