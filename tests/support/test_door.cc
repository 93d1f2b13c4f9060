/*
 * Builds a door on test doubles and fills in a typical remote caller. The constructor connects the
 * door to the fakes and to a fresh directory; the session stays as the door made it until a test
 * calls MakeRemoteAnsiCaller. DoorEnds turns the exception that ends a door into a result a test
 * can check.
 */
#include "tests/support/test_door.h"

#include "sys/door_error.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace gabline::testing {

TempDir::TempDir() {
  char tmpl[] = "/tmp/gabline-test.XXXXXX";
  path_ = mkdtemp(tmpl);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& content) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  // Opening a file for writing does not create its parent directories, so they come first.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return std::filesystem::exists(std::filesystem::path(path_) / relative);
}

// Only DoorEnded is caught; any other exception passes through to the test.
bool DoorEnds(const std::function<void()>& run) {
  try {
    run();
  } catch (const DoorEnded&) {
    return true;
  }
  return false;
}

// The door keeps pointers to members of this object, so they must be declared before it: they are
// then built earlier and destroyed later.
TestDoor::TestDoor()
    : door(Platform{&clock, &channel, &console, &DefaultFileSystem(), &watch, true}) {
  door.door_dir = dir.path();
  door.io.system_log = &system_log;
}

void TestDoor::MakeRemoteAnsiCaller() {
  door.session.NodeNumber = 5;
  door.session.LocalMode = 0;
  door.session.AnsiOn = -1;
  door.session.ColorOn = -1;
  door.session.LocalScreenOn = -1;
  door.session.ConnectSpeed = "38400";
  door.session.UserName = "Bob Smith";
  door.session.FirstName = "Bob";
  door.session.UserCity = "Springfield";
  door.session.TimeLeft = 60;
  door.session.TimeLeftNow = 60;
  // One clock reading serves the start, logon and last-key times, so they agree with each other.
  const LocalTime now = clock.Now();
  door.session.DoorStartMinute = int16_t(now.MinuteOfDay());
  door.session.LogonMinute = int16_t(now.MinuteOfDay());
  door.input.LastKeyTime = now.SecondsSinceMidnight();
  door.settings.ProgramName = "Fernbrook's Gabline ";
  door.settings.ProgramVersion = "1.0.0";
  door.settings.InactivityLimit = 15000;
  door.settings.ConfigBbsName = "Test BBS";
}

}  // namespace gabline::testing
