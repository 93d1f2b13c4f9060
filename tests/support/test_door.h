// A door on doubles for unit tests: a fake clock, a fake caller line, a fake
// local console, the real file system in a fresh temporary door directory.
#pragma once

#include <functional>
#include <string>

#include "door/door.h"
#include "sys/system_log.h"

namespace gabline::testing {

// A temporary directory removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Writes a file below the directory (creating subdirectories).
  void Write(const std::string& relative, const std::string& content) const;
  // Reads a file below the directory ("" when missing).
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// Runs `run`; true when the door ended inside it (DoorExit or ErrorText).
bool DoorEnds(const std::function<void()>& run);

struct TestDoor {
  TestDoor();
  FakeClock clock{LocalTime{2026, 3, 3, 14, 30, 5, 2}};
  FakeChannel channel;
  FakeConsole console;
  NoDirWatch watch;
  // The sysop log's fallback: recorded, never the machine's system log.
  RecordingSystemLog system_log;
  TempDir dir;
  Door door;
  // A remote ANSI caller on node 5 as most tests want it.
  void MakeRemoteAnsiCaller();
};

}  // namespace gabline::testing
