// Replays the seed corpora of fuzz/corpus/<target>/ through the same entry
// points the libFuzzer build uses, so every test run (and the sanitizer run)
// goes over the inputs the fuzzers start from, and every fuzz target keeps
// building with the normal compiler.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz/fuzz_target.h"

namespace gabline::fuzz {
namespace {

const std::filesystem::path kCorpus = std::filesystem::path(GABLINE_SOURCE_DIR) / "fuzz/corpus";

// The seed being replayed, for the report when a target aborts or crashes.
char g_current[512];

void SayCurrent(int sig) {
  const char head[] = "\nfuzz seed replay: died on ";
  (void)!write(2, head, sizeof head - 1);
  (void)!write(2, g_current, strlen(g_current));
  (void)!write(2, "\n", 1);
  signal(sig, SIG_DFL);
  raise(sig);
}

TEST(FuzzSeedReplay, EveryTargetHasSeedsAndEverySeedDirATarget) {
  std::set<std::string> dirs;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus))
    if (entry.is_directory()) dirs.insert(entry.path().filename().string());
  for (const auto& [name, entry] : Targets()) {
    EXPECT_TRUE(dirs.count(name)) << "no seed directory for " << name;
    if (dirs.count(name)) {
      EXPECT_FALSE(std::filesystem::is_empty(kCorpus / name)) << "no seeds for " << name;
    }
  }
  for (const std::string& dir : dirs) EXPECT_TRUE(Targets().count(dir)) << "no target for " << dir;
}

TEST(FuzzSeedReplay, EverySeedRunsThroughItsTarget) {
  signal(SIGABRT, SayCurrent);
  signal(SIGSEGV, SayCurrent);
  for (const auto& [name, entry] : Targets()) {
    if (!std::filesystem::is_directory(kCorpus / name)) continue;
    for (const auto& file : std::filesystem::directory_iterator(kCorpus / name)) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      snprintf(g_current, sizeof g_current, "%s", file.path().c_str());
      EXPECT_EQ(0, entry(reinterpret_cast<const uint8_t*>(data.data()), data.size()))
          << file.path();
    }
  }
  signal(SIGABRT, SIG_DFL);
  signal(SIGSEGV, SIG_DFL);
}

}  // namespace
}  // namespace gabline::fuzz
