#include "nodes/publish_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "nodes/delivery.h"
#include "nodes/line_text.h"
#include "nodes/message_datagram.h"
#include "nodes/message_intake.h"
#include "nodes/node_files.h"
#include "nodes/node_fixture_test.h"
#include "nodes/node_start.h"
#include "sys/door_error.h"
#include "tests/support/faulty_file_system.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;

class PublishMessageTest : public ::testing::Test, public NodeFixture {
 protected:
  PublishMessageTest() {
    t.door.session.NodeNumber = 5;
    for (int k : {2, 3, 7}) Present(k);
  }
  struct stat Inode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(node.Path(name).c_str(), &st), 0) << name;
    return st;
  }
  // No temporary file of the message is left behind.
  void ExpectNoTemporaryFile() const {
    for (const auto& name : Listing()) EXPECT_NE(name[0], '~') << name;
  }
};

TEST_F(PublishMessageTest, OneFileUnderEachRecipientsNameAndEachRemovesOnlyItsOwn) {
  EXPECT_THAT(PublishMessage(node, {"hello", "all"}, {2, 3, 7}), ElementsAre(2, 3, 7));
  ExpectNoTemporaryFile();
  const struct stat two = Inode("PU143005.2");
  for (const char* name : {"PU143005.3", "PU143005.7"}) {
    const struct stat other = Inode(name);
    EXPECT_EQ(other.st_ino, two.st_ino) << name;
    EXPECT_EQ(other.st_mtim.tv_sec, two.st_mtim.tv_sec) << name;
    EXPECT_EQ(other.st_mtim.tv_nsec, two.st_mtim.tv_nsec) << name;
  }
  EXPECT_EQ(two.st_nlink, 3u);
  // Node 3 takes its message: only its own name goes.
  t.door.session.NodeNumber = 3;
  const MessageIntake intake = TakeMessages(node, SearchMessages(node), MessageNames::kSearched);
  ASSERT_EQ(intake.read.size(), 1u);
  EXPECT_EQ(intake.read[0].data, "hello\r\nall\r\n");
  EXPECT_EQ(RemoveMessage(node, intake.read[0].path), 0);
  EXPECT_FALSE(Has("PU143005.3"));
  EXPECT_EQ(Get("PU143005.2"), "hello\r\nall\r\n");
  EXPECT_EQ(Get("PU143005.7"), "hello\r\nall\r\n");
  EXPECT_EQ(Inode("PU143005.7").st_nlink, 2u);
}

TEST_F(PublishMessageTest, AFileSystemThatRefusesLinksGetsACopyPerRecipient) {
  for (int err : {EPERM, EXDEV, EOPNOTSUPP, EMLINK}) {
    FaultyFileSystem no_links(DefaultFileSystem());
    no_links.Fail(FsOp::kLinkNew, err, 1, -1);
    t.door.io.fs = &no_links;
    t.clock.Advance(1000);
    const std::string base = MessageBase(t.clock.Now());
    EXPECT_THAT(PublishMessage(node, {"copied"}, {2, 3, 7}), ElementsAre(2, 3, 7)) << err;
    // The first refusal settles it: no further link is tried.
    EXPECT_EQ(no_links.Calls(FsOp::kLinkNew), 1) << err;
    ExpectNoTemporaryFile();
    for (const char* ext : {".2", ".3", ".7"}) {
      EXPECT_EQ(Get(base + ext), "copied\r\n") << err;
      EXPECT_EQ(Inode(base + ext).st_nlink, 1u) << err;
    }
    EXPECT_EQ(Inode(base + ".2").st_mtim.tv_nsec, Inode(base + ".7").st_mtim.tv_nsec);
  }
}

TEST_F(PublishMessageTest, TheWritersStampsRiseFromMessageToMessage) {
  // Three messages in one second: stand-in names, each stamped later.
  PublishMessage(node, {"one"}, {2, 3});
  PublishMessage(node, {"two"}, {2, 3});
  PublishMessage(node, {"three"}, {3});
  EXPECT_THAT(FindAll(node, "PU*.3"), ElementsAre("PU143005.3", "PU14300A.3", "PU14300B.3"));
  auto ns = [&](const std::string& name) {
    const struct stat st = Inode(name);
    return int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  };
  EXPECT_LT(ns("PU143005.3"), ns("PU14300A.3"));
  EXPECT_LT(ns("PU14300A.3"), ns("PU14300B.3"));
  EXPECT_EQ(ns("PU14300A.2"), ns("PU14300A.3"));
  EXPECT_EQ(Get("PU14300B.3"), "three\r\n");
}

TEST_F(PublishMessageTest, ANewerFileUnderTheNameGetsACopyStampedAfterItOthersTheLink) {
  // Another writer's file for node 3 holds this second's name and is
  // stamped far ahead: node 3 gets its own copy stamped after it, so it is
  // shown second; nodes 2 and 7 share the one file.
  Put("PU143005.3", "theirs\r\n");
  std::filesystem::last_write_time(
      node.Path("PU143005.3"),
      std::filesystem::file_time_type::clock::now() + std::chrono::hours(24));
  EXPECT_THAT(PublishMessage(node, {"ours"}, {2, 3, 7}), ElementsAre(2, 3, 7));
  EXPECT_THAT(FindAll(node, "PU*.3"), ElementsAre("PU143005.3", "PU14300A.3"));
  EXPECT_EQ(Get("PU14300A.3"), "ours\r\n");
  EXPECT_EQ(Inode("PU143005.2").st_ino, Inode("PU143005.7").st_ino);
  EXPECT_NE(Inode("PU14300A.3").st_ino, Inode("PU143005.2").st_ino);
  // The next message is stamped after the copy too.
  PublishMessage(node, {"next"}, {3});
  EXPECT_THAT(FindAll(node, "PU*.3"), ElementsAre("PU143005.3", "PU14300A.3", "PU14300B.3"));
}

TEST_F(PublishMessageTest, ACrashsLeftoverIsRemovedByTheSendersNextSession) {
  // The sender died between writing its message and linking it.
  std::string temp;
  ASSERT_EQ(DefaultFileSystem().WriteTempFile(t.dir.path(), "half\r\n", 0, "5", false, temp), 0);
  ASSERT_EQ(temp.substr(temp.rfind('.')), ".5");
  // A recipient's start leaves it alone; the sender's next session takes it.
  t.door.session.NodeNumber = 3;
  StartupCleanup(node);
  EXPECT_TRUE(std::filesystem::exists(temp));
  t.door.session.NodeNumber = 5;
  StartupCleanup(node);
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(PublishMessageTest, FailuresThrowAndLeaveNoTemporaryFile) {
  struct Case {
    FsOp op;
    int err;
    int code;
  };
  for (const Case& c : {Case{FsOp::kWriteTempFile, ENOSPC, kErrDiskFull},
                        Case{FsOp::kLinkNew, EIO, kErrDeviceIo}}) {
    FaultyFileSystem faulty(DefaultFileSystem());
    faulty.Fail(c.op, c.err);
    t.door.io.fs = &faulty;
    try {
      PublishMessage(node, {"x"}, {2, 3});
      ADD_FAILURE() << "no failure for errno " << c.err;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.location(), kLocMessageWrite);
    }
    ExpectNoTemporaryFile();
  }
}

TEST_F(PublishMessageTest, ATemporaryNameRemovedMidwayIsWrittenAgain) {
  // Somebody removed "*.5" while the fan-out ran: the message is written
  // again once and reaches the rest.
  FaultyFileSystem faulty(DefaultFileSystem());
  faulty.Fail(FsOp::kLinkNew, ENOENT, 2);
  t.door.io.fs = &faulty;
  EXPECT_THAT(PublishMessage(node, {"again"}, {2, 3, 7}), ElementsAre(2, 3, 7));
  EXPECT_EQ(Get("PU143005.3"), "again\r\n");
  EXPECT_EQ(faulty.Calls(FsOp::kWriteTempFile), 2);
  ExpectNoTemporaryFile();
}

// Sends that all fail with one error, as a machine short of buffers does.
struct FailingSender : DatagramSender {
  explicit FailingSender(int e) : err(e) {}
  void Send(const std::string&, std::vector<DatagramSend>& sends) override {
    for (DatagramSend& s : sends) s.err = err;
  }
  int err;
};

// Other copies of the door on nodes of the test directory: their message
// sockets (and wake sockets), read by the test.
struct CopiesOfOurs {
  CopiesOfOurs(const std::string& dir, const std::vector<int>& nodes) {
    for (int k : nodes) {
      std::unique_ptr<MessageSocket> m;
      std::unique_ptr<WakeSocket> w;
      EXPECT_TRUE(MessageSocket::Open(dir, k, m).ok());
      EXPECT_TRUE(WakeSocket::Open(dir, k, w).ok());
      messages[k] = std::move(m);
      wakes[k] = std::move(w);
    }
  }
  // The messages node `k` was handed.
  std::vector<MessageDatagram> Taken(int k) {
    HeldDatagrams held;
    uint64_t dropped = 0;
    messages[k]->Drain(held, dropped);
    std::vector<MessageDatagram> out;
    for (const std::string& bytes : held.TakeAll()) {
      MessageDatagram m;
      if (ParseMessageDatagram(bytes, m)) out.push_back(m);
    }
    return out;
  }
  // The names node `k`'s wake socket was told.
  std::vector<std::string> Woken(int k) {
    HeardMessages heard;
    wakes[k]->Drain([](std::string_view) { return true; }, heard);
    return heard.names;
  }
  std::map<int, std::unique_ptr<MessageSocket>> messages;
  std::map<int, std::unique_ptr<WakeSocket>> wakes;
};

TEST_F(PublishMessageTest, ACopyWithAMessageSocketIsHandedTheMessageAndGetsNoFile) {
  CopiesOfOurs ours(t.dir.path(), {2, 7});
  const int64_t stamp = NextMessageStamp(node);
  EXPECT_THAT(PublishMessage(node, {"hello", "all"}, {2, 3, 7}, stamp), ElementsAre(2, 3, 7));
  // Node 3 is another program: its file, and its wake hint.
  EXPECT_THAT(Matching("PU", ".3"), ElementsAre("PU143005.3"));
  EXPECT_EQ(Get("PU143005.3"), "hello\r\nall\r\n");
  EXPECT_TRUE(Matching("PU", ".2").empty());
  EXPECT_TRUE(Matching("PU", ".7").empty());
  ExpectNoTemporaryFile();
  for (int k : {2, 7}) {
    const std::vector<MessageDatagram> got = ours.Taken(k);
    ASSERT_EQ(got.size(), 1u) << k;
    EXPECT_EQ(got[0], (MessageDatagram{5, stamp, MessageKind::kPublic, "hello\r\nall\r\n"}));
    EXPECT_TRUE(ours.Woken(k).empty()) << k;
  }
  // A message for one node goes the same way, with its kind.
  DeliverTo(node, "7", {"psst"}, MessageKind::kPrivate);
  const std::vector<MessageDatagram> got = ours.Taken(7);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::kPrivate);
  EXPECT_EQ(got[0].data, "psst\r\n");
  EXPECT_TRUE(Matching("PU", ".7").empty());
}

TEST_F(PublishMessageTest, EverySendThatFailsFallsBackToTheFileAndItsWakeHint) {
  struct Case {
    const char* what;
    std::function<void(PublishMessageTest&)> arrange;
    std::vector<std::string> lines = {"fall", "back"};
  };
  auto path = [this](const std::string& name) { return t.dir.path() + "/" + name; };
  const std::vector<Case> cases = {
      {"no message socket (an older copy: its wake socket only)",
       [&](PublishMessageTest&) { unlink(path("MSG2.SCK").c_str()); }},
      {"a full queue (EAGAIN)",
       [&](PublishMessageTest&) {
         MessageSender filler;
         std::vector<DatagramSend> one{{2, "filler", 0}};
         for (int i = 0; i < 1000 && one[0].err == 0; ++i) filler.Send(t.dir.path(), one);
         ASSERT_EQ(one[0].err, EAGAIN);
       }},
      {"no buffer (ENOBUFS)",
       [&](PublishMessageTest& test) {
         static FailingSender no_buffers(ENOBUFS);
         test.t.door.io.datagrams = &no_buffers;
       }},
      {"not this account's own socket alone (EACCES)",
       [&](PublishMessageTest&) { ASSERT_EQ(chmod(path("MSG2.SCK").c_str(), 0660), 0); }},
      {"too large for a datagram (EMSGSIZE)", [&](PublishMessageTest&) {},
       std::vector<std::string>(19, std::string(1000, 'L'))},
  };
  for (const Case& c : cases) {
    CopiesOfOurs ours(t.dir.path(), {2});
    t.door.io.datagrams = nullptr;
    c.arrange(*this);
    t.clock.Advance(1000);
    const std::string base = MessageBase(t.clock.Now());
    EXPECT_THAT(PublishMessage(node, c.lines, {2}), ElementsAre(2)) << c.what;
    EXPECT_EQ(Get(base + ".2"), JoinCrLf(c.lines)) << c.what;
    EXPECT_THAT(ours.Woken(2), ElementsAre(base + ".2")) << c.what;
    // Nothing handed over as well: never both ways.
    if (Has("MSG2.SCK")) EXPECT_TRUE(ours.Taken(2).empty()) << c.what;
    ExpectNoTemporaryFile();
    ASSERT_EQ(unlink(node.Path(base + ".2").c_str()), 0);
  }
}

}  // namespace
}  // namespace gabline
