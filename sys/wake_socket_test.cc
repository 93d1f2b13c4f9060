/*
 * Passes datagrams between real Unix sockets bound in a temporary directory and checks which names
 * a drain hands over and which socket names stay on disk. Sending and draining happen in one
 * thread: a datagram is queued by the time its send returns, so the tests drain straight away
 * without any waiting. Sockets of dead sessions are imitated by leaving a bound name behind after
 * its descriptor is closed. The limit on remembered names is tested directly, without a socket.
 */
#include "sys/wake_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

// Accepts whatever it is given, so Drain's own check for empty names, slashes and zero bytes is
// the only filter left.
auto AnyName = [](std::string_view) { return true; };

// Node `node`'s socket in `dir`; null, and the test fails, when it cannot
// be made.
std::unique_ptr<WakeSocket> Opened(const std::string& dir, int node) {
  std::unique_ptr<WakeSocket> socket;
  const Status status = WakeSocket::Open(dir, node, socket);
  EXPECT_TRUE(status.ok()) << status.text();
  return socket;
}

// Draining empties the queue, so a second call shows whether anything is delivered twice. The
// overflow flag is lost here: after more than 1024 names the result would be an empty list.
std::vector<std::string> Take(WakeSocket& socket) {
  HeardMessages heard;
  socket.Drain(AnyName, heard);
  return heard.names;
}

TEST(WakeSocketTest, ANameSentIsReceivedOnceAndTheSocketIsOwnerOnly) {
  TempDir dir;
  auto five = Opened(dir.path(), 5);
  auto six = Opened(dir.path(), 6);
  ASSERT_TRUE(five && six);
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() + "/WAKE5.SCK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  six->Send(dir.path(), 5, "PU143005.5");
  SendWake(dir.path(), 5, "PU143006.5");  // a session without a socket of its own
  EXPECT_EQ(Take(*five), (std::vector<std::string>{"PU143005.5", "PU143006.5"}));
  EXPECT_TRUE(Take(*five).empty());
  EXPECT_TRUE(Take(*six).empty());
}

TEST(WakeSocketTest, NamesTheReaderRefusesAndPathsAreDropped) {
  TempDir dir;
  auto five = Opened(dir.path(), 5);
  ASSERT_TRUE(five);
  using std::string_view_literals::operator""sv;
  for (std::string_view bad : {"../etc/passwd"sv, ""sv, "PU1.6"sv, "PU\0.5"sv})
    SendWake(dir.path(), 5, bad);
  // Drain reads into 256 bytes, but MSG_TRUNC makes recv report all 300. Receive turns that into
  // length 0, which Drain skips as an empty name before going on to the next datagram.
  SendWake(dir.path(), 5, std::string(300, 'P'));  // longer than any name
  SendWake(dir.path(), 5, "PU2.5");
  HeardMessages heard;
  EXPECT_TRUE(five->Drain([](std::string_view n) { return n.ends_with(".5"); }, heard));
  EXPECT_EQ(heard.names, std::vector<std::string>{"PU2.5"});
}

TEST(WakeSocketTest, AStaleSocketIsReplacedAndAFileOfThatNameIsKept) {
  TempDir dir;
  // A dead session's socket: bound, then its process gone.
  {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir.path() + "/WAKE5.SCK";
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing a bound Unix socket leaves its name in the directory, so Open below meets a socket
    // that nobody holds.
    close(fd);
  }
  auto five = Opened(dir.path(), 5);
  ASSERT_TRUE(five);
  SendWake(dir.path(), 5, "PU1.5");
  EXPECT_EQ(Take(*five), std::vector<std::string>{"PU1.5"});

  dir.Write("WAKE7.SCK", "the sysop's");
  std::unique_ptr<WakeSocket> seven;
  const Status refused = WakeSocket::Open(dir.path(), 7, seven);
  EXPECT_FALSE(refused.ok());
  EXPECT_FALSE(seven);
  EXPECT_NE(refused.text().find("not a socket"), std::string::npos);
  EXPECT_EQ(dir.Read("WAKE7.SCK"), "the sysop's");
}

TEST(WakeSocketTest, ClosingRemovesOnlyItsOwnName) {
  TempDir dir;
  auto first = Opened(dir.path(), 5);
  ASSERT_TRUE(first);
  first.reset();
  EXPECT_FALSE(dir.Exists("WAKE5.SCK"));
  // A later session replaced the name: the earlier one leaves it alone.
  auto old = Opened(dir.path(), 5);
  // Nothing here takes the node's lock, so this Open can replace the name while `old` still has
  // its descriptor open.
  auto replacement = Opened(dir.path(), 5);
  ASSERT_TRUE(old && replacement);
  old.reset();
  EXPECT_TRUE(dir.Exists("WAKE5.SCK"));
  SendWake(dir.path(), 5, "PU1.5");
  EXPECT_EQ(Take(*replacement), std::vector<std::string>{"PU1.5"});
}

TEST(WakeSocketTest, NoRecipientADeadOneAndAFullQueueAreIgnored) {
  TempDir dir;
  // Nobody on node 9; node 8's socket is a dead session's.
  SendWake(dir.path(), 9, "PU1.9");
  {
    auto dead = Opened(dir.path(), 8);
    ASSERT_TRUE(dead);
    // Closed without removing its name, as a killed process leaves it.
    ASSERT_EQ(link((dir.path() + "/WAKE8.SCK").c_str(), (dir.path() + "/keep").c_str()), 0);
  }
  // The second link outlived the destructor, which removed only WAKE8.SCK. Renaming it back gives
  // a socket name with no open socket behind it, so the send below is refused.
  ASSERT_EQ(rename((dir.path() + "/keep").c_str(), (dir.path() + "/WAKE8.SCK").c_str()), 0);
  SendWake(dir.path(), 8, "PU1.8");
  // A node that never reads: the sender never waits.
  auto five = Opened(dir.path(), 5);
  ASSERT_TRUE(five);
  // All of these go out before anything is read. Once the queue is full, a send that blocked would
  // hang the test here.
  for (int i = 0; i < 5000; ++i) SendWake(dir.path(), 5, "PU" + std::to_string(i) + ".5");
  HeardMessages heard;
  five->Drain(AnyName, heard);
  // Relies on the queue holding at most 1024 datagrams: more would set the overflow flag and clear
  // the names.
  EXPECT_FALSE(heard.names.empty());
}

TEST(HeardMessagesTest, TooManyNamesBecomeAnOverflow) {
  HeardMessages heard;
  // Add checks the limit before it stores, so the 1024th name still fits and the 1025th trips it.
  for (size_t i = 0; i < HeardMessages::kMaxNames; ++i) heard.Add("PU" + std::to_string(i) + ".5");
  EXPECT_FALSE(heard.overflow);
  heard.Add("one too many");
  EXPECT_TRUE(heard.overflow);
  EXPECT_TRUE(heard.names.empty());
  EXPECT_FALSE(heard.empty());
}

}  // namespace
}  // namespace gabline
