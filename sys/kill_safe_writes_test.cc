// A write-back killed at every step (SIGKILL, on the real disk): once the
// next start has recovered, the file is the old one or the new one, never
// a mix, and no temporary file or copy of ours is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sys/file_services.h"
#include "sys/file_system.h"
#include "tests/support/temp_dir.h"

namespace gabline {
namespace {

using testing::TempDir;

enum class Way { kInPlace, kReplace };

// Runs the write in a child killed at its `nth` step; false when the write
// ended before it had that many steps.
bool KilledAt(Way way, const std::string& path, const std::string& data, int nth) {
  pid_t pid = fork();
  if (pid == 0) {
    int steps = 0;
    PosixFileSystem::SetStepHook([&](std::string_view) {
      if (++steps == nth) raise(SIGKILL);
    });
    PosixFileSystem fs;
    int err = way == Way::kInPlace ? fs.WriteInPlace(path, data)
                                   : fs.WriteReplace(path, data, 0640, "D5");
    _exit(err == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return false;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  return true;
}

std::vector<std::string> OurLeftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '~') names.push_back(name);
  }
  return names;
}

// What the next session on the node does before and after reading.
void NextStart(const std::string& dir, const std::string& path) {
  PosixFileSystem fs;
  InPlaceRecovery outcome;
  ASSERT_EQ(fs.RecoverInPlace(path, outcome), 0);
  FileServices files(fs);
  int status = 0;
  files.KillFiles(dir + "/~T*.D5", status);
}

TEST(KillSafeWritesTest, AKillAtAnyStepLeavesTheOldOrTheNewFileAndNothingOfOurs) {
  const std::string old55 = [] {
    std::string s;
    for (int i = 1; i <= 55; ++i) s += "old line " + std::to_string(i) + "\r\n";
    return s;
  }();
  const std::string new52 = [] {
    std::string s;
    for (int i = 1; i <= 52; ++i) s += "NEW LINE " + std::to_string(i) + "\r\n";
    return s;
  }();
  struct Case {
    const char* what;
    std::string old_text, new_text;
  };
  const Case cases[] = {
      {"shrinks", old55, new52},
      {"grows", new52, old55},
      {"same size", "AAAA\r\n", "BBBB\r\n"},
  };
  for (Way way : {Way::kInPlace, Way::kReplace}) {
    for (const Case& c : cases) {
      int steps = 0;
      for (int nth = 1;; ++nth) {
        const std::string what = std::string(way == Way::kInPlace ? "in place, " : "replace, ") +
                                 c.what + ", killed at step " + std::to_string(nth);
        TempDir dir;
        const std::string path = dir.path() + "/DOOR.SYS";
        dir.Write("DOOR.SYS", c.old_text);
        if (!KilledAt(way, path, c.new_text, nth)) break;
        steps = nth;
        NextStart(dir.path(), path);
        const std::string now = dir.Read("DOOR.SYS");
        EXPECT_TRUE(now == c.old_text || now == c.new_text) << what << ":\n" << now;
        EXPECT_TRUE(OurLeftovers(dir.path()).empty()) << what;
      }
      EXPECT_GE(steps, 4) << c.what;  // the fault points were all passed
    }
  }
}

TEST(KillSafeWritesTest, AHalfWrittenFileGetsItsOldContentBackAndAFreshOneStays) {
  const std::string old_text = "old line one\r\nold line two\r\nold line three\r\n";
  const std::string new_text = "NEW LINE ONE\r\nNEW LINE TWO\r\n";
  for (size_t k : {size_t(1), new_text.size() / 2, new_text.size()}) {
    TempDir dir;
    const std::string path = dir.path() + "/DOOR.SYS";
    dir.Write("DOOR.SYS", old_text);
    // Killed inside the one write: the copy is there, part of the new
    // content lies over the old.
    ASSERT_TRUE(KilledAt(Way::kInPlace, path, new_text, 2));
    dir.Write("DOOR.SYS", new_text.substr(0, k) + old_text.substr(k));
    PosixFileSystem fs;
    InPlaceRecovery outcome = InPlaceRecovery::kNone;
    ASSERT_EQ(fs.RecoverInPlace(path, outcome), 0);
    EXPECT_EQ(outcome, InPlaceRecovery::kRestored) << k;
    EXPECT_EQ(dir.Read("DOOR.SYS"), old_text) << k;
    EXPECT_TRUE(OurLeftovers(dir.path()).empty());
  }
  // The BBS wrote the next caller's file before the door started again:
  // it is not touched.
  TempDir dir;
  const std::string path = dir.path() + "/DOOR.SYS";
  dir.Write("DOOR.SYS", old_text);
  ASSERT_TRUE(KilledAt(Way::kInPlace, path, new_text, 2));
  dir.Write("DOOR.SYS", "the next caller\r\n");
  PosixFileSystem fs;
  InPlaceRecovery outcome = InPlaceRecovery::kRestored;
  ASSERT_EQ(fs.RecoverInPlace(path, outcome), 0);
  EXPECT_EQ(outcome, InPlaceRecovery::kNone);
  EXPECT_EQ(dir.Read("DOOR.SYS"), "the next caller\r\n");
  EXPECT_TRUE(OurLeftovers(dir.path()).empty());
}

TEST(KillSafeWritesTest, CallerDataIsTheOwnersOnlyUntilTheFileTakesItsMode) {
  TempDir dir;
  const std::string path = dir.path() + "/DOOR.SYS";
  dir.Write("DOOR.SYS", "old\r\n");
  const mode_t old_mask = umask(0);
  std::vector<mode_t> temp_modes;
  PosixFileSystem::SetStepHook([&](std::string_view step) {
    if (step != "temp written") return;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      struct stat st;
      if (name[0] == '~' && stat(e.path().c_str(), &st) == 0)
        temp_modes.push_back(st.st_mode & 0777);
    }
  });
  PosixFileSystem fs;
  EXPECT_EQ(fs.WriteReplace(path, "new\r\n", 0664, "D5"), 0);
  PosixFileSystem::SetStepHook(nullptr);
  umask(old_mask);
  EXPECT_EQ(temp_modes, std::vector<mode_t>{0600});
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

// A copy planted beside the drop file by another account of a shared
// directory, shaped so that the file the BBS has just written looks half
// rewritten: only a copy this account made (a plain file of its own, mode
// 0600, one name) may put its content back; any other is removed unused.
TEST(KillSafeWritesTest, OnlyACopyThisAccountMadeIsPutBack) {
  const std::string fresh = "COM1:\r\nBob Smith\r\n100\r\n";  // what the BBS just wrote
  const std::string forged = "COM1:\r\nSam Sysop\r\n255\r\n";
  const std::string copy = std::to_string(forged.size()) + " " + std::to_string(fresh.size() + 1) +
                           "\n" + forged + fresh + "x";
  enum class Plant { kOwnPrivate, kReadableByOthers, kLink, kSecondName, kOtherOwner };
  for (Plant plant : {Plant::kOwnPrivate, Plant::kReadableByOthers, Plant::kLink,
                      Plant::kSecondName, Plant::kOtherOwner}) {
    if (plant == Plant::kOtherOwner && ::geteuid() != 0) continue;  // chown needs root
    TempDir dir;
    const std::string path = dir.path() + "/DOOR.SYS";
    const std::string backup = dir.path() + "/~BDOOR.SYS";
    dir.Write("DOOR.SYS", fresh);
    const std::string name = plant == Plant::kLink ? "elsewhere" : "~BDOOR.SYS";
    const std::string made = dir.path() + "/" + name;
    dir.Write(name, copy);
    ASSERT_EQ(::chmod(made.c_str(), plant == Plant::kReadableByOthers ? 0644 : 0600), 0);
    int planted = 0;
    if (plant == Plant::kLink) planted = ::symlink(made.c_str(), backup.c_str());
    if (plant == Plant::kSecondName) planted = ::link(backup.c_str(), (dir.path() + "/x").c_str());
    if (plant == Plant::kOtherOwner) planted = ::chown(backup.c_str(), 47012, 47012);
    ASSERT_EQ(planted, 0);
    PosixFileSystem fs;
    InPlaceRecovery outcome = InPlaceRecovery::kNone;
    ASSERT_EQ(fs.RecoverInPlace(path, outcome), 0);
    const int which = int(plant);
    if (plant == Plant::kOwnPrivate) {
      // The shape works: a copy of this account's own is believed.
      EXPECT_EQ(outcome, InPlaceRecovery::kRestored);
      EXPECT_EQ(dir.Read("DOOR.SYS"), forged);
    } else {
      EXPECT_EQ(outcome, InPlaceRecovery::kForeign) << which;
      EXPECT_EQ(dir.Read("DOOR.SYS"), fresh) << which;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(backup))) << which;
  }
}

}  // namespace
}  // namespace gabline
