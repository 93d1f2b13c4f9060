// The cost of the chat's idle-loop search for waiting messages: "PU*.5" in a
// door directory that also holds 10,000 other files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sys/file_services.h"
#include "sys/file_system.h"

namespace gabline {
namespace {

class DoorDir {
 public:
  // `messages` files for node 5 among 10,000 files for other nodes and of
  // other kinds.
  explicit DoorDir(int messages) {
    char tmpl[] = "/tmp/gabline-bench.XXXXXX";
    path_ = mkdtemp(tmpl);
    for (int i = 0; i < 10000; ++i) {
      // Messages to other nodes, presence and lockout files.
      std::string name = i % 3 == 0
                             ? "PU" + std::to_string(100000 + i) + "." + std::to_string(6 + i % 90)
                         : i % 3 == 1 ? "NOD" + std::to_string(i) + ".DAT"
                                      : std::to_string(i % 99) + "LOC." + std::to_string(i);
      std::ofstream(path_ + "/" + name) << "x";
    }
    for (int i = 0; i < messages; ++i) {
      std::ofstream(path_ + "/PU" + std::to_string(143000 + i) + ".5") << "a message";
    }
  }
  ~DoorDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_FindMessages(benchmark::State& state) {
  DoorDir dir(int(state.range(0)));
  FileServices files(DefaultFileSystem());
  const std::string pattern = dir.path() + "/PU*.5";
  std::string buf(12, ' ');
  for (auto _ : state) {
    int status = 0, len = 0, found = 0;
    files.FindFirst(pattern, 0, status);
    while (status == 0) {
      files.FoundFileName(buf, len);
      ++found;
      files.FindNext(status);
    }
    benchmark::DoNotOptimize(found);
  }
}
// 0: the usual idle pass, nothing waiting; 3: a few messages waiting.
BENCHMARK(BM_FindMessages)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gabline
