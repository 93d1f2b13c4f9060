// The chat on a failing disk: a whole visit (alias, a public message to
// three nodes, a private message, a lockout, a telegram, quit) is run once
// clean and then once for every write it makes, that write failing with
// ENOSPC, EIO or EACCES. Each time the door ends in the error report with
// the failure's number and location, the error log gets its line, and
// every file another node or Lovelink can see is one the clean visit wrote,
// whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "chat/chat_fixture_test.h"
#include "chat/chat_session.h"
#include "chat/public_lines.h"
#include "door/error_report.h"
#include "nodes/delivery.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "session/error_log.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "tests/support/faulty_file_system.h"

namespace gabline {
namespace {

struct Errno {
  int err;
  int code;
};
const Errno kErrnos[] = {{ENOSPC, 61}, {EIO, 57}, {EACCES, 70}};

// The visit's writes, in call order per operation, with the location each
// reports when it fails: the presence file and the lockout are replaced;
// the public message is written once and linked under its three
// recipients' names; the private message (twice: node 3's public message of
// the same second holds the first name) and the telegram are published new.
const std::map<FsOp, std::vector<int>> kWrites = {
    {FsOp::kWriteReplace, {kLocPresenceWrite, kLocLockoutWrite}},
    {FsOp::kWriteTempFile, {kLocMessageWrite}},
    {FsOp::kLinkNew, {kLocMessageWrite, kLocMessageWrite, kLocMessageWrite}},
    {FsOp::kPublishNew, {kLocMessageWrite, kLocMessageWrite, kLocTelegramWrite}},
};
const FsOp kOtherWrites[] = {FsOp::kWriteAt, FsOp::kWriteInPlace, FsOp::kRename};

const char* OpName(FsOp op) {
  switch (op) {
    case FsOp::kWriteReplace:
      return "WriteReplace";
    case FsOp::kPublishNew:
      return "PublishNew";
    case FsOp::kWriteTempFile:
      return "WriteTempFile";
    case FsOp::kLinkNew:
      return "LinkNew";
    default:
      return "?";
  }
}

struct Visit : ChatFixture {
  FaultyFileSystem faulty{DefaultFileSystem()};

  Visit() {
    MakePlain();
    Put("brief.asc", "Welcome\r\n");
    Present(3, "Sue");
    Present(4, "Tom");
    Present(7, "Ann");
    Put("LOVELINK.INF", "love\r\n");
    Put("love/2.NOD", "");
    t.door.io.fs = &faulty;
    t.channel.Type(
        "\r\rBob\r\r"              // brief, banner, alias, the list of who is here
        "ehello all\r\r"           // a public message to 3, 4 and 7
        "p3\rpsst\r\r"             // a private message to 3
        "l4\r"                     // lock out 4
        "t2\rroses are red\r\r\r"  // a telegram to Lovelink's node 2
        "q");
  }

  // The visit as the chat runs it: a run-time failure goes to the one trap,
  // which reports it. True when the door ended.
  bool Run() {
    try {
      try {
        ChatVisit(chat);
      } catch (const DoorError& e) {
        ErrorText(t.door, e.code(), e.location(), e.reason());
      }
    } catch (const DoorEnded& ended) {
      EXPECT_EQ(ended.exit_code, 0);
      return true;
    }
    return false;
  }

  // The files another node or Lovelink reads: messages, presence files,
  // lockouts, telegrams, and anything temporary.
  std::map<std::string, std::string> Shared() const {
    std::map<std::string, std::string> out;
    for (const auto& name : Listing()) {
      if (name == kErrorLogName || name == kSysopLogName || name == "brief.asc" ||
          name == "LOVELINK.INF" || name == "love")
        continue;
      out[name] = Get(name);
    }
    for (const auto& e : std::filesystem::directory_iterator(t.dir.path() + "/love")) {
      const std::string name = "love/" + e.path().filename().string();
      out[name] = Get(name);
    }
    return out;
  }
};

TEST(ChatFaultsTest, EveryWriteOfAVisitFailingEndsInTheReportAndShowsNothingPartial) {
  std::map<std::string, std::string> written;  // every file the clean visit left or wrote
  {
    Visit clean;
    ASSERT_TRUE(clean.Run());
    const std::string sent = clean.t.channel.TakeSent();
    ASSERT_NE(sent.find("Telegram Sent to node  2"), std::string::npos) << sent;
    ASSERT_NE(sent.find("Node # 4 Now Locked out"), std::string::npos) << sent;
    for (const auto& [op, locations] : kWrites)
      EXPECT_EQ(clean.faulty.Calls(op), int(locations.size())) << OpName(op);
    for (FsOp op : kOtherWrites) EXPECT_EQ(clean.faulty.Calls(op), 0);
    EXPECT_FALSE(clean.Has(kErrorLogName));
    written = clean.Shared();
    // The quit took the presence file and the lockout: see them as written.
    written["NOD.5"] = PresenceLine(5, "Bob", "Springfield") + "\r\n";
    written["5LOC.4"] = "locked out\r\n";
    ASSERT_EQ(clean.Matching("PU", ".3").size(), 2u);
    ASSERT_EQ(clean.Matching("PU", ".7").size(), 1u);
  }

  for (const auto& [op, locations] : kWrites) {
    for (size_t n = 1; n <= locations.size(); ++n) {
      for (const Errno& e : kErrnos) {
        const std::string what = std::string(OpName(op)) + " #" + std::to_string(n) +
                                 " fails with " + std::strerror(e.err);
        Visit run;
        run.faulty.Fail(op, e.err, int(n));
        ASSERT_TRUE(run.Run()) << what;
        EXPECT_EQ(run.faulty.Failures(op), 1) << what;
        EXPECT_TRUE(run.t.door.ends_released) << what;
        const std::string log = run.Get(kErrorLogName);
        EXPECT_NE(log.find("ERROR #  " + std::to_string(e.code) + "  in Line " +
                           std::to_string(locations[n - 1]) + " "),
                  std::string::npos)
            << what << ": " << log;
        for (const auto& [name, bytes] : run.Shared()) {
          auto it = written.find(name);
          ASSERT_NE(it, written.end()) << what << ": " << name << " was not in the clean visit";
          EXPECT_EQ(bytes, it->second) << what << ": " << name;
        }
      }
    }
  }
}

TEST(ChatFaultsTest, ADiskThatTakesNothingStillEndsTheDoor) {
  // Even the error log cannot be written: the report is shown, the
  // terminal and the line are released, and the door ends.
  testing::TestDoor t;
  FaultyFileSystem faulty(DefaultFileSystem());
  Door door(Platform{&t.clock, &t.channel, &t.console, &faulty, &t.watch, true, &t.events});
  door.door_dir = t.dir.path();
  door.session.NodeNumber = 5;
  for (FsOp op : {FsOp::kWriteReplace, FsOp::kPublishNew, FsOp::kAppend})
    faulty.Fail(op, ENOSPC, 1, -1);
  ChatSession chat(door);
  chat.Alias = "Bob";
  bool ended = false;
  try {
    try {
      WritePresenceFile(chat, chat.Alias);
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code(), kErrDiskFull);
      ErrorText(door, e.code(), e.location(), e.reason());
    }
  } catch (const DoorEnded&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(door.ends_released);
  EXPECT_GE(faulty.Failures(FsOp::kAppend), 1);
  EXPECT_FALSE(t.dir.Exists(kErrorLogName));
  EXPECT_FALSE(t.dir.Exists("NOD.5"));
  EXPECT_NE(door.local.RowText(20).find("Disk Full"), std::string::npos);
}

TEST(ChatFaultsTest, AMessageWhoseWriteStopsPartwayIsNeverSeen) {
  // On the real file system: the disk fills up after the first blocks of a
  // message (here the process's file-size limit, which fails the same way).
  // No recipient finds a message file, and no temporary file is left.
  ChatFixture f;
  f.Present(3, "Sue");
  f.Present(7, "Ann");
  std::vector<std::string> lines{PublicHeader(5, "Bob")};
  for (int i = 0; i < kMessageLines; ++i) lines.push_back(std::string(kMessageWidth, 'a' + i));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      200, 200
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      DeliverPublic(f.chat, lines);
    } catch (const DoorError& e) {
      _exit(e.code() == kErrDeviceIo && e.location() == kLocMessageWrite ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Beside the presence files only the sysop log's line about the write.
  EXPECT_EQ(f.Listing(), (std::vector<std::string>{"GABLINE.LOG", "NOD.3", "NOD.7"}));
}

}  // namespace
}  // namespace gabline
