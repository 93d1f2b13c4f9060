// A sender killed outright (SIGKILL) in the middle of a fan-out to 99 nodes:
// no recipient ever sees part of a message, whether it came by file or was
// handed over in a datagram (and none gets one message both ways), each
// recipient's next session removes what the sender left for it, and the
// sender's next session removes the message it was writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "nodes/delivery.h"
#include "nodes/message_datagram.h"
#include "nodes/node_files.h"
#include "nodes/node_fixture_test.h"
#include "nodes/node_start.h"

namespace gabline {
namespace {

constexpr int kSender = 100;

// The message the sender sends over and over: the longest one the editor
// takes, so that each file takes a while to write.
std::vector<std::string> LongMessage() {
  std::vector<std::string> lines{PublicHeader(kSender, "Killer")};
  for (int i = 1; i < kMessageLines + 1; ++i)
    lines.push_back("line " + std::to_string(i) + " " + std::string(kMessageWidth - 8, 'a' + i));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The forked sender: one fan-out after another until it is killed.
[[noreturn]] void Sender(NodeFixture& f) {
  f.t.door.session.NodeNumber = kSender;
  const std::vector<std::string> lines = LongMessage();
  for (;;) {
    try {
      DeliverPublic(f.node, lines);
    } catch (...) {
      _exit(3);
    }
    // A new second for the next round: names of the same second would run out.
    f.t.clock.Advance(1000);
  }
}

// Starts the sender in a process of its own and kills it (SIGKILL) at a
// random moment within `max_us` of its start.
void KillTheSenderWithin(NodeFixture& f, std::mt19937& rng, useconds_t max_us) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    (void)!write(ready[1], "x", 1);
    Sender(f);
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  usleep(std::uniform_int_distribution<useconds_t>(0, max_us)(rng));
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the sender ended by itself: " << status;
}

// The names in `dir` with extension `ext` (".7").
std::vector<std::string> WithExtension(const std::string& dir, const std::string& ext) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      out.push_back(name);
  }
  return out;
}

TEST(KilledSenderTest, NoPartialMessageIsSeenAndEachRecipientsStartRemovesTheRest) {
  std::mt19937 rng(std::random_device{}());
  const std::string whole = Joined(LongMessage());
  int leftovers = 0;
  for (int round = 0; round < 6; ++round) {
    NodeFixture f;
    for (int k = 1; k <= kScanNodes; ++k) f.Present(k, "N" + std::to_string(k));

    // Somewhere in the first few fan-outs.
    ASSERT_NO_FATAL_FAILURE(KillTheSenderWithin(f, rng, 60'000));

    // Every message file a recipient's scan can find is whole.
    for (int k = 1; k < kSender; ++k) {
      for (const auto& name : f.Matching("PU", "." + std::to_string(k))) {
        EXPECT_EQ(f.Get(name), whole) << "round " << round << ": " << name;
      }
    }
    // Nothing was left under a name nobody cleans up: the one temporary
    // file of a message carries the sender's number.
    for (const auto& name : f.Listing()) {
      if (name[0] != '~') continue;
      EXPECT_EQ(name.substr(name.rfind('.') + 1), std::to_string(kSender)) << name;
      ++leftovers;
    }
    // Each recipient's next session starts by removing what is its own.
    for (int k = 1; k < kSender; ++k) {
      f.t.door.session.NodeNumber = int16_t(k);
      StartupCleanup(f.node);
      EXPECT_TRUE(WithExtension(f.t.dir.path(), "." + std::to_string(k)).empty())
          << "round " << round << ", node " << k;
    }
    // The sender's next session starts by removing its own leftover.
    f.t.door.session.NodeNumber = kSender;
    StartupCleanup(f.node);
    for (const auto& name : f.Listing()) EXPECT_NE(name[0], '~') << name;
  }
  // How often the kill came between a temporary file and its publication
  // (for the reader of the log; the point of a kill is random).
  std::printf("killed senders left %d temporary files behind\n", leftovers);
}

// The stamp (ns) of the file `path`.
int64_t StampOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

TEST(KilledSenderTest, HandedOverOrFiledEveryMessageAnyRecipientHasIsWholeAndHadOnce) {
  std::mt19937 rng(std::random_device{}());
  const std::string whole = Joined(LongMessage());
  int handed = 0, filed = 0;
  for (int round = 0; round < 6; ++round) {
    NodeFixture f;
    for (int k = 1; k <= kScanNodes; ++k) f.Present(k, "N" + std::to_string(k));
    // The odd nodes are copies of ours, which do not read while the sender
    // runs: a few datagrams each, then their queues are full and the rest
    // go by file.
    std::map<int, std::unique_ptr<MessageSocket>> ours;
    for (int k = 1; k < kSender; k += 2) {
      ASSERT_TRUE(MessageSocket::Open(f.t.dir.path(), k, ours[k]).ok());
    }
    ASSERT_NO_FATAL_FAILURE(KillTheSenderWithin(f, rng, 20'000));

    for (int k = 1; k < kSender; ++k) {
      std::set<int64_t> stamps;
      for (const auto& name : f.Matching("PU", "." + std::to_string(k))) {
        EXPECT_EQ(f.Get(name), whole) << "round " << round << ": " << name;
        stamps.insert(StampOf(f.t.dir.path() + "/" + name));
        ++filed;
      }
      if (k % 2 == 0) continue;
      HeldDatagrams held;
      uint64_t dropped = 0;
      ours[k]->Drain(held, dropped);
      EXPECT_EQ(dropped, 0u);
      for (const std::string& bytes : held.TakeAll()) {
        MessageDatagram m;
        ASSERT_TRUE(ParseMessageDatagram(bytes, m)) << "round " << round << ", node " << k;
        EXPECT_EQ(m.data, whole);
        EXPECT_EQ(m.sender, kSender);
        EXPECT_TRUE(stamps.insert(m.stamp_ns).second)
            << "round " << round << ", node " << k << " got one message both ways";
        ++handed;
      }
    }
  }
  EXPECT_GT(handed, 0);
  std::printf("recipients had %d messages handed over and %d filed\n", handed, filed);
}

}  // namespace
}  // namespace gabline
