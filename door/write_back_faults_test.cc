// The drop-file write-back on a failing disk: whichever write of the exit
// fails, with ENOSPC, EIO or EACCES, the door ends in the error report with
// that failure's number and location, the error log gets its line, and every
// file of the BBS is either as it was or as a whole write-back leaves it;
// the file whose write failed keeps its original bytes and no temporary file
// is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "door/door_exit.h"
#include "door/error_report.h"
#include "dropfiles/drop_test_util.h"
#include "dropfiles/pcboard_records.h"
#include "dropfiles/putsys.h"
#include "session/error_log.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "tests/support/faulty_file_system.h"

namespace gabline::testing {
namespace {

// The three failures and the error numbers the report must show.
struct Errno {
  int err;
  int code;
};
const Errno kErrnos[] = {{ENOSPC, 61}, {EIO, 57}, {EACCES, 70}};

// The writes the exit makes; reads and logs are not planned to fail here.
const FsOp kWriteOps[] = {FsOp::kWriteReplace, FsOp::kWriteInPlace, FsOp::kWriteAt, FsOp::kRename,
                          FsOp::kPublishNew};

const char* OpName(FsOp op) {
  switch (op) {
    case FsOp::kWriteReplace:
      return "WriteReplace";
    case FsOp::kWriteInPlace:
      return "WriteInPlace";
    case FsOp::kWriteAt:
      return "WriteAt";
    case FsOp::kRename:
      return "Rename";
    case FsOp::kPublishNew:
      return "PublishNew";
    default:
      return "?";
  }
}

void Put(std::string& rec, size_t offset, const std::string& text) {
  rec.replace(offset, text.size(), text);
}

// A PCBOARD.SYS for user record 2 of the user file.
std::string PcboardSys() {
  std::string rec(128, ' ');
  Put(rec, 0, "-1 0-1 0 ");
  Put(rec, 9, "-1Y ");
  Put(rec, 13, "38400");
  Put(rec, 18, "Local");
  PutInt16(rec, 23, 2);
  Put(rec, 25, "ANN            ");
  Put(rec, 40, "SECRET      ");
  PutInt16(rec, 52, 600);
  Put(rec, 56, "10:00");
  PutInt16(rec, 61, 90);
  PutInt16(rec, 63, 500);
  Put(rec, 84, "ANN LEE                  ");
  PutInt16(rec, 109, 77);
  return rec;
}

// Three 400-byte user records, each byte telling where it is.
std::string UserFile() {
  std::string file(400 * 3, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = char((i * 31 + 7) % 251 + 1);
  std::string rec = file.substr(400, 400);
  Put(rec, 25, std::string("SPRINGFIELD\0\0\0\0\0\0\0\0\0\0\0\0\0", 24));
  Put(rec, 87, "260215");
  rec[107] = char(110);
  rec[110] = char(23);
  Put(rec, 185, "010315");
  file.replace(400, 400, rec);
  return file;
}

std::string PcboardDat() {
  std::string out;
  for (int i = 1; i <= 120; ++i)
    out += (i == 29   ? std::string("C:\\PCB\\MAIN\\USERS")
            : i == 78 ? "0"
                      : "x" + std::to_string(i)) +
           "\r\n";
  return out;
}

std::string UsersSys() {
  std::string rec(285, '\0');
  PutInt16(rec, 0, 1500);
  Put(rec, 40, "ANN LEE");
  Put(rec, 66, "SHELBYVILLE              ");
  Put(rec, 91, "PW");
  rec[140] = 1;
  Put(rec, 141, "Z");
  PutInt16(rec, 145, 120);
  rec[149] = 24;
  rec[258] = '1';
  Put(rec, 259, "ANNIE");
  return rec;
}

// One drop-file set-up: the files the BBS left (relative path -> bytes),
// the one the door is pointed at, whether it is reached through a symbolic
// link (so it is rewritten in place), and the location each failing write
// reports, by operation and call number.
struct DropSetup {
  const char* label;
  std::map<std::string, std::string> files;
  std::string drop;
  bool through_link = false;
  std::map<FsOp, std::vector<int>> locations;
};

std::string Fixture(const std::string& name) { return ReadHostFile(FixturePath(name)); }

std::vector<DropSetup> DropSetups() {
  using V = std::vector<int>;
  const std::map<std::string, std::string> pcb = {{"pcb/PCBOARD.DAT", PcboardDat()},
                                                  {"pcb/users", UserFile()}};
  auto with = [&](std::map<std::string, std::string> extra) {
    extra.insert(pcb.begin(), pcb.end());
    return extra;
  };
  return {
      {"DOOR.SYS",
       {{"DOOR.SYS", Fixture("DOOR.SYS")}},
       "DOOR.SYS",
       false,
       {{FsOp::kWriteReplace, V{203}}}},
      {"DOOR.SYS through a link",
       {{"real/DOOR.SYS", Fixture("DOOR.SYS")}},
       "DOOR.SYS",
       true,
       {{FsOp::kWriteInPlace, V{203}}}},
      {"CALLINFO.BBS",
       {{"CALLINFO.BBS", Fixture("CALLINFO.BBS")}},
       "CALLINFO.BBS",
       false,
       {{FsOp::kWriteReplace, V{200 + kCallinfoBbs}}}},
      {"DORINFO1.DEF",
       {{"DORINFO1.DEF", Fixture("DORINFO1.DEF")}},
       "DORINFO1.DEF",
       false,
       {{FsOp::kWriteReplace, V{200 + kDorinfoDef}}}},
      {"SFDOORS.DAT",
       {{"SFDOORS.DAT", Fixture("SFDOORS.DAT")}},
       "SFDOORS.DAT",
       false,
       {{FsOp::kWriteReplace, V{200 + kSfdoorsDat}}}},
      {"USERINFO.DAT",
       {{"n1/door.sys", Fixture("userinfo/door.sys")},
        {"n1/USERINFO.DAT", Fixture("userinfo/USERINFO.DAT")}},
       "n1/USERINFO.DAT",
       false,
       {{FsOp::kWriteReplace, V{200 + kUserinfoDat}}}},
      {"TRIBBS.SYS",
       {{"TRIBBS.SYS", Fixture("TRIBBS.SYS")}},
       "TRIBBS.SYS",
       false,
       {{FsOp::kWriteReplace, V{200 + kTribbsSys}}}},
      {"TRIBBS.SYS through a link",
       {{"real/TRIBBS.SYS", Fixture("TRIBBS.SYS")}},
       "TRIBBS.SYS",
       true,
       {{FsOp::kWriteInPlace, V{200 + kTribbsSys}}}},
      {"PCBOARD.SYS",
       with({{"pcb/PCBOARD.SYS", PcboardSys()}}),
       "pcb/PCBOARD.SYS",
       false,
       {{FsOp::kWriteAt, V{220}}, {FsOp::kWriteReplace, V{200 + kPcboardSys}}}},
      {"USERS.SYS",
       with({{"pcb/PCBOARD.SYS", PcboardSys()}, {"pcb/USERS.SYS", UsersSys()}}),
       "pcb/USERS.SYS",
       false,
       {{FsOp::kWriteAt, V{220}}, {FsOp::kWriteReplace, V{221, 200 + kUsersSys}}}},
  };
}

// Everything below the door directory: relative path -> bytes (links are
// read through).
std::map<std::string, std::string> Snapshot(const TestDoor& t) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(t.dir.path())) {
    if (!e.is_regular_file()) continue;
    out[std::filesystem::relative(e.path(), t.dir.path()).string()] =
        ReadHostFile(e.path().string());
  }
  return out;
}

// A door that has read the drop file of `setup` and spent ten minutes.
struct ExitRun {
  TestDoor t;
  FaultyFileSystem faulty{DefaultFileSystem()};
  std::map<std::string, std::string> before;

  explicit ExitRun(const DropSetup& setup) {
    unsetenv("PCBDAT");
    t.MakeRemoteAnsiCaller();
    for (const auto& [path, bytes] : setup.files) t.dir.Write(path, bytes);
    if (setup.through_link) {
      const std::string target = t.dir.path() + "/real/" + setup.drop;
      EXPECT_EQ(symlink(target.c_str(), (t.dir.path() + "/" + setup.drop).c_str()), 0);
    }
    PointAt(t, setup.drop);
    ReadDropFile(t.door);
    ApplyStartInvariants(t.door.session);
    t.door.session.MinutesInDoor = 10;
    t.door.session.TimeLeftNow = int16_t(std::max(1, t.door.session.TimeLeft - 10));
    before = Snapshot(t);
    t.door.io.fs = &faulty;
  }

  // The exit as the program runs it: a failure on the way out goes to the
  // one trap, which reports it. True when the door ended.
  bool Exit() {
    try {
      try {
        DoorExit(t.door, "N", SessionEnd::kCarrierLost);
      } catch (const DoorError& e) {
        ErrorText(t.door, e.code(), e.location(), e.reason());
      }
    } catch (const DoorEnded& ended) {
      EXPECT_EQ(ended.exit_code, 0);
      return true;
    }
    return false;
  }
};

// The exit through the trap, on a door already set up.
struct ExitRunner {
  TestDoor& t;
  bool Exit() {
    try {
      try {
        DoorExit(t.door, "N", SessionEnd::kCarrierLost);
      } catch (const DoorError& e) {
        ErrorText(t.door, e.code(), e.location(), e.reason());
      }
    } catch (const DoorEnded&) {
      return true;
    }
    return false;
  }
};

TEST(DropFileFaultsTest, EveryWriteOfTheExitFailingEndsInTheReportWithNothingHalfWritten) {
  for (const DropSetup& setup : DropSetups()) {
    // A clean exit: how many writes of each kind it makes, and the files it
    // leaves.
    std::map<std::string, std::string> after;
    std::map<FsOp, int> calls;
    {
      ExitRun clean(setup);
      ASSERT_TRUE(clean.Exit()) << setup.label;
      after = Snapshot(clean.t);
      for (FsOp op : kWriteOps) calls[op] = clean.faulty.Calls(op);
      EXPECT_FALSE(clean.t.dir.Exists(kErrorLogName)) << setup.label;
    }
    // The writes the table names are the writes the exit makes.
    for (FsOp op : kWriteOps) {
      auto it = setup.locations.find(op);
      EXPECT_EQ(calls[op], it == setup.locations.end() ? 0 : int(it->second.size()))
          << setup.label << " " << OpName(op);
    }
    for (const auto& [op, locations] : setup.locations) {
      for (size_t n = 1; n <= locations.size(); ++n) {
        for (const Errno& e : kErrnos) {
          const std::string what = std::string(setup.label) + ", " + OpName(op) + " #" +
                                   std::to_string(n) + " fails with " + std::strerror(e.err);
          ExitRun run(setup);
          run.faulty.Fail(op, e.err, int(n));
          ASSERT_TRUE(run.Exit()) << what;
          EXPECT_EQ(run.faulty.Failures(op), 1) << what;
          EXPECT_TRUE(run.t.door.ends_released) << what;
          // The error log names the failure and where it happened.
          const std::string log = run.t.dir.Read(kErrorLogName);
          EXPECT_NE(log.find("ERROR #  " + std::to_string(e.code) + "  in Line " +
                             std::to_string(locations[n - 1]) + " "),
                    std::string::npos)
              << what << ": " << log;
          // The sysop log names the file, the operation and the reason.
          const std::string sysop_log = run.t.dir.Read(kSysopLogName);
          EXPECT_NE(sysop_log.find("cannot write back "), std::string::npos) << what;
          EXPECT_NE(sysop_log.find(std::string(": ") + std::strerror(e.err)), std::string::npos)
              << what << ": " << sysop_log;
          // Every file is as it was or as the clean exit left it, and no
          // other file came.
          std::map<std::string, std::string> now = Snapshot(run.t);
          now.erase(kErrorLogName);
          now.erase(kSysopLogName);
          std::map<std::string, std::string> clean_after = after;
          clean_after.erase(kSysopLogName);
          for (const auto& [path, bytes] : now) {
            auto was = run.before.find(path);
            ASSERT_NE(was, run.before.end()) << what << ": a new file " << path;
            EXPECT_TRUE(bytes == was->second || bytes == clean_after[path])
                << what << ": " << path << " is neither as it was nor written whole";
          }
          EXPECT_EQ(now.size(), run.before.size() - run.before.count(kSysopLogName)) << what;
        }
      }
    }
  }
}

TEST(DropFileFaultsTest, TheFileWhoseWriteFailedKeepsItsBytes) {
  // The drop file itself is the last write: when it fails, the BBS finds
  // the file it wrote, byte for byte.
  for (const DropSetup& setup : DropSetups()) {
    const FsOp last = setup.through_link ? FsOp::kWriteInPlace : FsOp::kWriteReplace;
    const int nth = int(setup.locations.at(last).size());
    ExitRun run(setup);
    run.faulty.Fail(last, ENOSPC, nth);
    ASSERT_TRUE(run.Exit()) << setup.label;
    const std::string drop = setup.through_link ? "real/" + setup.drop : setup.drop;
    EXPECT_EQ(run.t.dir.Read(drop), run.before.at(drop)) << setup.label;
  }
}

// On the real file system, a write that stops partway (the disk fills up
// after the first blocks; here the process's file-size limit, which fails
// the same way) leaves the BBS's file as it was, whether the file is
// replaced or rewritten in place. The exit runs in a child process, so the
// limit stays with it.
TEST(DropFileFaultsTest, AWriteThatStopsPartwayLeavesTheOriginalBytes) {
  for (bool through_link : {false, true}) {
    TestDoor t;
    t.MakeRemoteAnsiCaller();
    const std::string drop = Fixture("DOOR.SYS");
    const std::string real = through_link ? "real/DOOR.SYS" : "DOOR.SYS";
    t.dir.Write(real, drop);
    if (through_link) {
      ASSERT_EQ(
          symlink((t.dir.path() + "/real/DOOR.SYS").c_str(), (t.dir.path() + "/DOOR.SYS").c_str()),
          0);
    }
    PointAt(t, "DOOR.SYS");
    ReadDropFile(t.door);
    ApplyStartInvariants(t.door.session);
    // A longer caller's name makes the file written back longer than the
    // file the BBS wrote.
    t.door.session.UserName += std::string(40, 'X');
    const std::string text = DropFileText(t.door.session, kDoorSys);
    ASSERT_GT(text.size(), drop.size() + 20);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {
        rlim_t(drop.size() + 10), rlim_t(drop.size() + 10)
      };
      setrlimit(RLIMIT_FSIZE, &limit);
      ExitRunner run(t);
      _exit(run.Exit() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string what = through_link ? "in place" : "replaced";
    EXPECT_EQ(t.dir.Read(real), drop) << what;
    EXPECT_NE(t.dir.Read(kErrorLogName).find("in Line 203 "), std::string::npos) << what;
    for (const auto& [path, bytes] : Snapshot(t)) EXPECT_NE(path[0], '~') << what << ": " << path;
  }
}

}  // namespace
}  // namespace gabline::testing
