// A door on doubles for the fuzz targets: a fake clock, caller line and
// console, the real file system in one temporary directory per process
// (removed at exit). Without the test framework, so the libFuzzer build needs
// nothing but the core library and the test doubles.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "session/door.h"
#include "tests/support/clock_event_wait.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/no_dir_watch.h"

namespace gabline::fuzz {

// The process's scratch directory for files a target reads.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/gabline-fuzz.XXXXXX";
    std::string made = mkdtemp(tmpl);
    static struct Remover {
      std::string path;
      ~Remover() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
      }
    } remover{made};
    return made;
  }();
  return dir;
}

// Empties the scratch directory, so one input cannot leave files to the next.
inline void ClearScratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// Writes a file of the scratch directory; returns its full path.
inline std::string WriteScratch(const std::string& name, std::string_view content) {
  std::string path = ScratchDir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
  return path;
}

struct FuzzDoor {
  FuzzDoor()
      : door(Platform{&clock, &channel, &console, &DefaultFileSystem(), &watch, true, &events}) {
    door.door_dir = ScratchDir();
    door.session.NodeNumber = 3;
    door.session.LocalMode = 0;
    door.session.AnsiOn = -1;
    door.session.ColorOn = -1;
    door.session.LocalScreenOn = -1;
    door.session.UserName = "Fuzz Caller";
    door.session.FirstName = "Fuzz";
    door.session.TimeLeft = 60;
    door.settings.ProgramName = "Gabline";
    door.settings.ProgramVersion = "1.0.0";
    door.settings.InactivityLimit = 300;
  }
  FakeClock clock{LocalTime{2026, 3, 3, 14, 30, 5, 2}};
  FakeChannel channel;
  FakeConsole console;
  NoDirWatch watch;
  ClockEventWait events{clock};
  Door door;
};

}  // namespace gabline::fuzz
