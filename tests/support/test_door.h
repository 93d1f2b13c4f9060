// A door on doubles for unit tests: a fake clock, a fake caller line, a fake
// local console, the real file system in a fresh temporary door directory.
#pragma once

#include <functional>
#include <string>

#include "session/door.h"
#include "tests/support/clock_event_wait.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/no_dir_watch.h"
#include "tests/support/recording_system_log.h"
#include "tests/support/temp_dir.h"

namespace gabline::testing {

// Runs `run`; true when the door ended inside it (DoorExit or ErrorText).
bool DoorEnds(const std::function<void()>& run);

struct TestDoor {
  TestDoor();
  FakeClock clock{LocalTime{2026, 3, 3, 14, 30, 5, 2}};
  FakeChannel channel;
  FakeConsole console;
  NoDirWatch watch;
  ClockEventWait events{clock};
  // The sysop log's fallback: recorded, never the machine's system log.
  RecordingSystemLog system_log;
  TempDir dir;
  Door door;
  // A remote ANSI caller on node 5 as most tests want it.
  void MakeRemoteAnsiCaller();
};

}  // namespace gabline::testing
