#include "nodes/publish_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace gabline
