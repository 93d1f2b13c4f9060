/*
 * Drives a MonitorServer over real Unix-domain sockets in a temporary directory, with a fake clock
 * and a fake inner console. The fixture opens the server, and a Peer plays the monitor's end,
 * rebuilding a screen from the frames it gets. Except in the shell tests everything runs on one
 * thread, so a test sends bytes, calls Service() or Present() to let the server act, and then
 * reads what came back. Nothing the peer sent takes effect before such a call. The shell tests
 * need a second thread, because RunShell() keeps the calling one until the shell is over.
 */
#include "sys/monitor_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "sys/monitor_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

// The monitor's end of one connection, read without blocking the test.
struct Peer {
  // Owned: the destructor closes it. A test that closes it early must set it to -1, or the number
  // would be closed twice.
  int fd = -1;
  MonitorFrameReader reader;
  // Set only when recv() returns 0, an orderly end. An error such as "nothing there yet" leaves it
  // false, so call Drain() or Frames() before checking it.
  bool closed = false;
  // The monitor's own copy of the screen, built from received frames alone, so comparing it with
  // the node's screen tests the whole path.
  LocalScreen screen;

  explicit Peer(int f) : fd(f) { screen.SetWindow(1, 25); }
  ~Peer() {
    if (fd >= 0) close(fd);
  }
  // False once the node has closed the connection.
  bool Send(const std::string& bytes) {
    // MSG_NOSIGNAL makes a send to a closed connection fail with -1 instead of killing the test
    // with SIGPIPE. A partial send counts as failure too.
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  // Takes what the node has sent so far.
  void Drain() {
    char buf[65536];
    for (;;) {
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        reader.Feed(std::string_view(buf, size_t(n)));
        continue;
      }
      // The end is reported only after all bytes sent before it, so a last frame and the close
      // that follows can be seen in one call.
      if (n == 0) closed = true;
      return;
    }
  }
  // Applies each frame to `screen` as well as returning it. Tests that ignore the result still
  // need the call to bring the peer's screen up to date.
  std::vector<MonitorFrame> Frames() {
    Drain();
    std::vector<MonitorFrame> frames;
    MonitorFrame f;
    while (reader.Next(f)) {
      ApplyScreenFrame(f, screen);
      frames.push_back(f);
    }
    return frames;
  }
};

size_t CountType(const std::vector<MonitorFrame>& frames, MonitorFrameType type) {
  return size_t(std::count_if(frames.begin(), frames.end(),
                              [&](const MonitorFrame& f) { return f.type == uint8_t(type); }));
}

class MonitorServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<MonitorServer> Open(int node = 5) {
    std::unique_ptr<MonitorServer> server;
    const Status opened =
        MonitorServer::Open(dir.path(), node, inner, clock, status_source, server);
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(opened.ok()) << opened.text();
    return server;
  }
  // The connect succeeds once the connection is in the listen queue; the server has not accepted
  // it yet. Bytes sent now wait in the socket until a Service() call.
  std::unique_ptr<Peer> Connect(int node = 5) {
    int fd = ConnectMonitor(dir.path(), node);
    EXPECT_GE(fd, 0);
    return std::make_unique<Peer>(fd);
  }
  // The hello goes out before Service(), so a single call both accepts the connection and reads
  // the hello.
  std::unique_ptr<Peer> Attach(MonitorServer& server) {
    auto peer = Connect();
    peer->Send(EncodeHello(MonitorMode::kAttach));
    server.Service();
    return peer;
  }
  // Equal cells are not enough: the cursor's position and visibility must have reached the monitor
  // as well.
  bool SameScreen(const LocalScreen& a, const LocalScreen& b) {
    ScreenBuffer x, y;
    a.CopyTo(x);
    b.CopyTo(y);
    return x == y && a.row() == b.row() && a.col() == b.col() &&
           a.cursor_visible() == b.cursor_visible();
  }

  TempDir dir;
  // The server keeps references to `clock` and `inner`. As fixture members they outlive any server
  // held in a test's body.
  FakeClock clock;
  FakeConsole inner;
  LocalScreen screen;
  // Handed to the server when it opens, so a test that wants another status must assign this
  // before calling Open().
  MonitorServer::StatusSource status_source = [] {
    return MonitorStatus{5, 42, "Bob Smith", "Springfield", "Gabline"};
  };
};

TEST_F(MonitorServerTest, SocketIsOwnerOnlyAndGoneAfterShutdown) {
  auto server = Open();
  const std::string path = dir.path() + "/MON5.SCK";
  // lstat() looks at the name itself and would not follow a symbolic link, so the check is about
  // the entry the server made.
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  server->Shutdown();
  EXPECT_FALSE(dir.Exists("MON5.SCK"));
  EXPECT_EQ(ConnectMonitor(dir.path(), 5), -1);
}

TEST_F(MonitorServerTest, StaleSocketOfADeadSessionIsReplaced) {
  {
    // A session that died: its socket file stays, nobody listens.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir.path() + "/MON5.SCK";
    strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing a bound socket does not remove its name from the directory, which leaves just what a
    // killed session leaves.
    close(fd);
  }
  EXPECT_EQ(ConnectMonitor(dir.path(), 5), -1);
  auto server = Open();
  auto peer = Connect();
  peer->Send(EncodeHello(MonitorMode::kQuery));
  server->Service();
  auto frames = peer->Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(DecodeStatus(frames[0].payload)->name, "Bob Smith");
  // A query is answered with one status frame and then closed by the node, without any screen.
  EXPECT_TRUE(peer->closed);
}

// Only a socket may be replaced. An ordinary file by that name makes Open() fail with a reason and
// must keep its contents.
TEST_F(MonitorServerTest, SomethingElseByTheNameIsLeftAlone) {
  dir.Write("MON5.SCK", "the sysop's notes");
  std::unique_ptr<MonitorServer> server;
  const Status refused = MonitorServer::Open(dir.path(), 5, inner, clock, status_source, server);
  EXPECT_FALSE(refused.ok());
  EXPECT_FALSE(server);
  EXPECT_NE(refused.text(), "");
  EXPECT_EQ(dir.Read("MON5.SCK"), "the sysop's notes");
}

TEST_F(MonitorServerTest, ShutdownLeavesASocketThatIsNoLongerItsOwn) {
  auto server = Open();
  const std::string path = dir.path() + "/MON5.SCK";
  // Someone replaced the name meanwhile (never this node's own session).
  std::filesystem::rename(path, path + ".old");
  // The old socket still exists under its new name, so this file has a different inode. Shutdown()
  // must therefore not take it for the socket it made.
  dir.Write("MON5.SCK", "x");
  server->Shutdown();
  EXPECT_TRUE(dir.Exists("MON5.SCK"));
}

TEST_F(MonitorServerTest, DoorDirectoryLongerThanASocketAddress) {
  // sun_path holds 108 bytes on Linux. Each turn adds 29 characters, so the path ends up between
  // 200 and 228 long, unless the temporary directory's own is longer still.
  std::string deep = dir.path();
  while (deep.size() < 200) deep += "/a-rather-long-directory-name";
  std::filesystem::create_directories(deep);
  const auto before = std::filesystem::current_path();
  std::unique_ptr<MonitorServer> server;
  const Status opened = MonitorServer::Open(deep, 7, inner, clock, status_source, server);
  ASSERT_TRUE(opened.ok()) << opened.text();
  // The working directory belongs to the whole process, so however Open() copes with the long
  // path, it must leave this as it was.
  EXPECT_EQ(std::filesystem::current_path(), before);
  int fd = ConnectMonitor(deep, 7);
  ASSERT_GE(fd, 0);
  Peer peer(fd);
  peer.Send(EncodeHello(MonitorMode::kQuery));
  server->Service();
  EXPECT_EQ(peer.Frames().size(), 1u);
  server->Shutdown();
  EXPECT_FALSE(std::filesystem::exists(deep + "/MON7.SCK"));
}

TEST(PeerAllowed, SameAccountOrRootOnly) {
  EXPECT_TRUE(PeerAllowed(1000, 1000));
  EXPECT_TRUE(PeerAllowed(0, 1000));
  EXPECT_TRUE(PeerAllowed(0, 0));
  EXPECT_FALSE(PeerAllowed(1001, 1000));
  // The rule is not symmetric: root may watch account 1000, but account 1000 may not watch a node
  // run by root.
  EXPECT_FALSE(PeerAllowed(1000, 0));
}

TEST_F(MonitorServerTest, PeerOfAnotherAccountIsRefusedWithNothingShown) {
  auto server = Open();
  // Taken from the running process, so the cases hold for any account. Run as root, self is 0 and
  // the last two cases are the same.
  const int64_t self = geteuid();
  const struct {
    bool known;
    int64_t uid;
    bool served;
  } cases[] = {
      {true, self + 1, false},  // another account
      {false, self, false},     // cannot be told
      {true, self, true},
      {true, 0, true},  // root
  };
  for (const auto& c : cases) {
    server->SetPeerLookup([&c](int, int64_t& uid) {
      uid = c.uid;
      return c.known;
    });
    server->Present(screen, true);
    auto peer = Connect();
    // Lets the server refuse the connection before the peer has sent anything. Closing a socket
    // with unread bytes can reset the connection, and Drain() would not count that error as
    // closed.
    server->Service();
    peer->Send(EncodeHello(MonitorMode::kAttach));
    peer->Send(EncodeKey("x"));
    server->Service();
    auto frames = peer->Frames();
    // A refused peer must not even get the status frame.
    EXPECT_EQ(!frames.empty(), c.served) << c.uid;
    EXPECT_EQ(peer->closed, !c.served) << c.uid;
    EXPECT_EQ(server->KeyWaiting(), c.served) << c.uid;
    while (server->KeyWaiting()) server->ReadKey();
  }
}

TEST_F(MonitorServerTest, AttachGetsTheWholeScreenThenOnlyChanges) {
  screen.Write("\x1b[1;33mHello there");
  screen.Put(24, 1, '5', 0x4E);
  auto server = Open();
  server->Present(screen, false);  // the local display is off: monitors see it all the same
  EXPECT_EQ(inner.present_count, 1);
  EXPECT_FALSE(inner.last_show);
  auto peer = Attach(*server);
  auto frames = peer->Frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].type, uint8_t(MonitorFrameType::kStatus));
  // A full draw sends one cells frame for each row of the screen.
  EXPECT_EQ(CountType(frames, MonitorFrameType::kCells), size_t(kScreenRows));
  EXPECT_TRUE(SameScreen(peer->screen, screen));
  EXPECT_EQ(peer->screen.At(24, 1), (Cell{'5', 0x4E}));

  screen.GotoXY(2, 1);
  screen.Write("!");
  server->Present(screen, false);
  frames = peer->Frames();
  // One changed character gives one cells frame with a payload of 1 + 1 + 2 = 4 bytes, a cell
  // being a character and its attribute. It comes ahead of any other frame, hence frames[0].
  ASSERT_EQ(CountType(frames, MonitorFrameType::kCells), 1u);
  EXPECT_EQ(frames[0].payload.size(), 4u);  // row, column, one cell
  EXPECT_TRUE(SameScreen(peer->screen, screen));

  server->Present(screen, false);
  EXPECT_TRUE(peer->Frames().empty());
  // The bell changes no cell, so comparing screens would miss it; it has to travel as a frame of
  // its own, once.
  screen.Write("\a");
  server->Present(screen, false);
  EXPECT_EQ(CountType(peer->Frames(), MonitorFrameType::kBell), 1u);
}

TEST_F(MonitorServerTest, SeveralMonitorsAtOnce) {
  auto server = Open();
  server->Present(screen, true);
  auto a = Attach(*server);
  auto b = Attach(*server);
  EXPECT_EQ(server->attached_count(), 2);
  screen.Write("both see this");
  server->Present(screen, true);
  a->Frames();
  b->Frames();
  EXPECT_TRUE(SameScreen(a->screen, screen));
  EXPECT_TRUE(SameScreen(b->screen, screen));
  // Destroying the Peer closes its socket; the server learns of it in the next Service().
  a.reset();  // one detaches; the other goes on
  server->Service();
  EXPECT_EQ(server->attached_count(), 1);
  b->Send(EncodeKey("q"));
  server->Service();
  EXPECT_EQ(server->ReadKey(), "q");
}

TEST_F(MonitorServerTest, KeysComeOutInOrderAfterTheInnerConsolesOwn) {
  auto server = Open();
  auto peer = Attach(*server);
  // The braces matter: they make a two-byte string, NUL and 72, the form of an extended key. With
  // parentheses it would be zero copies of a character. "bad" is no valid key and is skipped
  // without harming the one behind it.
  peer->Send(EncodeKey(std::string{'\0', 72}) + EncodeKey("a") + EncodeKey("bad") +
             EncodeKey(std::string(1, '\x1b')));
  // Pressed after the monitor's keys were sent, yet read first.
  inner.Press('L');
  server->Service();
  EXPECT_EQ(server->ReadKey(), "L");
  EXPECT_EQ(server->ReadKey(), std::string({'\0', 72}));
  EXPECT_EQ(server->ReadKey(), "a");
  EXPECT_EQ(server->ReadKey(), "\x1b");
  EXPECT_EQ(server->ReadKey(), "");
  EXPECT_FALSE(server->KeyWaiting());
}

TEST_F(MonitorServerTest, APasteFarLongerThanTheKeyQueueArrivesWhole) {
  auto server = Open();
  auto peer = Attach(*server);
  // 2000 keys in one write: many times kMaxKeys, more than one read.
  std::string paste;
  // The running alphabet makes a lost, doubled or swapped key show up in the final comparison.
  for (int i = 0; i < 2000; ++i) paste += char('a' + i % 26);
  std::string frames;
  for (char c : paste) frames += EncodeKey(std::string(1, c));
  // Nobody reads during this send, so the socket's buffers must take all of it; a short send stops
  // the test here.
  ASSERT_TRUE(peer->Send(frames));
  server->Service();
  std::string got;
  // At 64 keys a fill, 2000 keys need at least 32 fills. The limit of 100 rounds ends the test if
  // keys go missing.
  for (int round = 0; round < 100 && got.size() < paste.size(); ++round) {
    // The session takes keys as the editor does; its waits serve the
    // socket again whenever the queue was full.
    while (server->KeyWaiting()) got += server->ReadKey();
    server->Service();
  }
  EXPECT_EQ(got, paste);
}

TEST_F(MonitorServerTest, WhileTheKeysAreFullTheMonitorsDoNotEndAWait) {
  auto server = Open();
  auto peer = Attach(*server);
  std::string frames;
  // 74 keys: 64 fill the queue and 10 stay behind as frames not yet taken.
  for (size_t i = 0; i < MonitorServer::kMaxKeys + 10; ++i) frames += EncodeKey("k");
  ASSERT_TRUE(peer->Send(frames));
  server->Service();
  // Only the listening socket is left to wait on: the monitor's socket is
  // readable, and would wake the wait again and again.
  EXPECT_EQ(server->WaitHandles().size(), 1u);
  server->ReadKey();
  EXPECT_EQ(server->WaitHandles().size(), 1u);  // refilled from what was read
  // Of 74 keys 21 are now read, which leaves 53. That is below 64, so the monitor's socket is
  // waited on again beside the listening one.
  for (int i = 0; i < 20; ++i) server->ReadKey();
  EXPECT_EQ(server->WaitHandles().size(), 2u);
}

TEST_F(MonitorServerTest, AWatcherGetsTheStatusOnceAndAgainOnEveryChange) {
  MonitorStatus now{5, 42, "Bob Smith", "Springfield", "Gabline"};
  now.extended = true;
  now.activity = 2;
  // Captures `now` by reference, so changing it below changes what the server is told the next
  // time it asks.
  status_source = [&now] { return now; };
  auto server = Open();
  auto watcher = Connect();
  watcher->Send(EncodeHello(MonitorMode::kWatch));
  server->Service();
  auto statuses = [&] {
    std::vector<MonitorStatus> got;
    for (const MonitorFrame& f : watcher->Frames()) {
      // A watcher gets status frames only, even though Present() is called with a screen.
      EXPECT_EQ(f.type, uint8_t(MonitorFrameType::kStatus));
      got.push_back(*DecodeStatus(f.payload));
    }
    return got;
  };
  ASSERT_EQ(statuses().size(), 1u);

  // Nothing changed: nothing sent, however often the node waits; the idle
  // time growing with the clock is no change.
  for (int i = 0; i < 5; ++i) {
    // Five turns of 1000 ms add up to kHelloTimeoutMs, and the idle time grows in step with the
    // clock.
    clock.Advance(1000);
    now.idle_seconds += 1;
    server->Present(screen, true);
    server->Service();
  }
  EXPECT_TRUE(statuses().empty());
  EXPECT_FALSE(watcher->closed);  // no hello timeout for a watcher

  now.activity = 3;
  server->Present(screen, true);
  std::vector<MonitorStatus> got = statuses();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].activity, 3);

  // A key resets the idle time: told.
  now.idle_seconds = 0;
  // The idle time fell while the clock stood still, so it no longer follows from the last status
  // sent.
  server->Present(screen, true);
  got = statuses();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].idle_seconds, 0);

  // The view's keys are the sysop's keys, as an attached monitor's.
  watcher->Send(EncodeKey(std::string{'\0', 66}));
  server->Service();
  EXPECT_EQ(server->ReadKey(), std::string({'\0', 66}));
}

TEST_F(MonitorServerTest, KeysBeforeHelloOrFromAQueryAreNotKeys) {
  auto server = Open();
  auto early = Connect();
  early->Send(EncodeKey("x"));
  server->Service();
  EXPECT_FALSE(server->KeyWaiting());
  auto query = Connect();
  // Hello and key go in one send, so the key is already waiting behind the hello when the query is
  // answered.
  query->Send(EncodeHello(MonitorMode::kQuery) + EncodeKey("y"));
  server->Service();
  EXPECT_FALSE(server->KeyWaiting());
}

TEST_F(MonitorServerTest, SilentConnectionIsClosedAfterTheHelloTimeout) {
  auto server = Open();
  auto peer = Connect();
  server->Service();
  // A connection that owes its hello must set a deadline, or a wait with no other event could
  // outlast the timeout.
  EXPECT_GE(server->NextDeadlineMs(), 0);
  clock.Advance(MonitorServer::kHelloTimeoutMs + 1);
  server->Service();
  peer->Frames();
  EXPECT_TRUE(peer->closed);
}

TEST_F(MonitorServerTest, MonitorThatStopsReadingNeverBlocksAndIsRedrawnLater) {
  auto server = Open();
  server->Present(screen, true);
  auto peer = Attach(*server);
  // Shrink the kernel's buffers so the backlog fills quickly.
  int small = 4096;
  setsockopt(peer->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // Each pass rewrites about 23 x 79 = 1817 cells. At 2 bytes a cell, 3000 passes would come to
  // some 10 MB, far beyond the 64 KiB of kMaxBacklog.
  for (int i = 0; i < 3000; ++i) {
    screen.Write(i % 2 ? "\x1b[2J" : "\x1b[1;37;44m");
    for (int r = 0; r < 23; ++r) screen.Write(std::string(79, char('A' + i % 26)) + "\r\n");
    server->Present(screen, true);  // returns although nobody reads
  }
  // It reads again: whatever was queued, then a full redraw of now.
  for (int round = 0; round < 200; ++round) {
    // Reading makes room in the socket and Service() fills it again, so the backlog drains in
    // steps until the redraw can follow.
    peer->Frames();
    server->Service();
  }
  peer->Frames();
  EXPECT_FALSE(peer->closed);
  EXPECT_TRUE(SameScreen(peer->screen, screen));
}

TEST_F(MonitorServerTest, ShellRunsAtTheMonitorThatAskedForIt) {
  auto server = Open();
  server->Present(screen, true);
  auto peer = Attach(*server);
  peer->Frames();
  peer->Send(EncodeKey(std::string{'\0', 63}));  // F5
  server->Service();
  // Reading the key is what marks this monitor as the one to run the shell; RunShell() goes by the
  // last key read.
  ASSERT_EQ(server->ReadKey(), std::string({'\0', 63}));

  // RunShell() blocks this thread until the monitor answers, so the answer must come from another.
  std::thread monitor([&] {
    // The monitor's side: wait for the request, "run" the shell, answer.
    for (int i = 0; i < 500; ++i) {
      pollfd p{peer->fd, POLLIN, 0};
      poll(&p, 1, 20);
      for (const MonitorFrame& f : peer->Frames()) {
        if (f.type == uint8_t(MonitorFrameType::kShellRequest)) {
          peer->Send(EncodeKey("typed in the shell"));
          peer->Send(EncodeFrame(MonitorFrameType::kShellEnded));
          return;
        }
      }
    }
  });
  EXPECT_TRUE(server->RunShell());
  monitor.join();
  // The inner console must not have been asked to run a shell as well.
  EXPECT_EQ(inner.shell_count, 0);
  EXPECT_FALSE(server->KeyWaiting());
}

TEST_F(MonitorServerTest, ShellEndsWhenItsMonitorDetachesOrTheCallerHangsUp) {
  auto server = Open();
  server->Present(screen, true);
  {
    auto peer = Attach(*server);
    peer->Send(EncodeKey(std::string{'\0', 63}));
    server->Service();
    server->ReadKey();
    std::thread monitor([&] {
      pollfd p{peer->fd, POLLIN, 0};
      poll(&p, 1, 5000);
      close(peer->fd);
      // Keeps ~Peer() from closing the descriptor a second time.
      peer->fd = -1;
    });
    EXPECT_TRUE(server->RunShell());
    monitor.join();
  }
  // The same server takes a new monitor after the first shell ended by a detach.
  auto peer = Attach(*server);
  peer->Send(EncodeKey(std::string{'\0', 63}));
  server->Service();
  server->ReadKey();
  // This peer stays connected and never answers, so only the interrupt check can end the shell.
  server->SetInterruptCheck([] { return true; });
  EXPECT_TRUE(server->RunShell());
}

TEST_F(MonitorServerTest, ShellForAKeyOfTheInnerConsoleRunsThere) {
  auto server = Open();
  // The same key as in the monitor tests, but from the inner console: where the key came from, not
  // which key it is, decides who runs the shell.
  inner.PressExtended(63);
  EXPECT_EQ(server->ReadKey(), std::string({'\0', 63}));
  EXPECT_TRUE(server->RunShell());
  EXPECT_EQ(inner.shell_count, 1);
}

}  // namespace
}  // namespace gabline
