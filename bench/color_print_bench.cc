// The cost of the colour writer on the lines the chat prints most: a public
// message header with its text, and a plain line, sent to a recording caller
// line with the local screen model following.
#include <benchmark/benchmark.h>

#include "display/display.h"
#include "nodes/line_shapes.h"
#include "session/door.h"
#include "tests/support/clock_event_wait.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/no_dir_watch.h"

namespace gabline {
namespace {

struct BenchDoor {
  BenchDoor()
      : door(Platform{&clock, &channel, &console, &DefaultFileSystem(), &watch, true, &events}) {
    door.session.NodeNumber = 5;
    door.session.AnsiOn = -1;
    door.session.ColorOn = -1;
    door.session.LocalScreenOn = -1;
  }
  FakeClock clock;
  FakeChannel channel;
  FakeConsole console;
  NoDirWatch watch;
  ClockEventWait events{clock};
  Door door;
};

void Run(benchmark::State& state, const std::string& line, int16_t markup) {
  BenchDoor b;
  size_t bytes = 0;
  for (auto _ : state) {
    ColorPrint(b.door, line, {.fore = 7, .newLine = 1, .markup = markup});
    bytes += b.channel.sent.size();
    b.channel.sent.clear();
  }
  state.SetBytesProcessed(int64_t(bytes));
}

void BM_ColorPrintPublicLine(benchmark::State& state) {
  Run(state, PublicHeader(5, "Bob") + "Hello everybody, is anyone up for a game of trivia tonight?",
      1);
}
BENCHMARK(BM_ColorPrintPublicLine);

void BM_ColorPrintPlainLine(benchmark::State& state) {
  Run(state, "Hello everybody, is anyone up for a game of trivia tonight? Count me in.", 1);
}
BENCHMARK(BM_ColorPrintPlainLine);

void BM_ColorPrintPrompt(benchmark::State& state) { Run(state, "Command ~[~}?}~]~: ", 1); }
BENCHMARK(BM_ColorPrintPrompt);

// A line of many spans (a sysop's file sent through the writer): the cost
// per line grows with its length, not with its length times its markers.
void BM_ColorPrintManySpans(benchmark::State& state) {
  std::string line;
  for (int64_t k = 0; k < state.range(0); ++k) line += "*~dim~ %@blink@ `a^b`c^ |x{y|z{ ";
  Run(state, line, 1);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ColorPrintManySpans)->RangeMultiplier(8)->Range(8, 4096)->Complexity();

}  // namespace
}  // namespace gabline
