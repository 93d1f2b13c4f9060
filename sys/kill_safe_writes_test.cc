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
  bool restored = false;
  ASSERT_EQ(fs.RecoverInPlace(path, restored), 0);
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
    bool restored = false;
    ASSERT_EQ(fs.RecoverInPlace(path, restored), 0);
    EXPECT_TRUE(restored) << k;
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
  bool restored = true;
  ASSERT_EQ(fs.RecoverInPlace(path, restored), 0);
  EXPECT_FALSE(restored);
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

}  // namespace
}  // namespace gabline
