// The real platform a copy of the door runs on, made in one place for the
// program's entry and the bridge: no caller line yet (the start-up puts the
// caller's in place; the bridge has none), a headless console (gabline LOCAL
// gets the sysop's terminal at start-up), the door directory's change
// notification, the machine's file system and its wait, and the system log
// for sysop-log lines that GABLINE.LOG cannot take.
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

class RealPlatform {
 public:
  // `clock` is the machine's clock (or, for a test, its own); `dir` the door
  // directory whose changes are watched.
  RealPlatform(Clock& clock, const std::string& dir);
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;

  const Platform& platform() const { return platform_; }

 private:
  NullChannel channel_;
  HeadlessConsole console_;
  InotifyDirWatch watch_;
  Platform platform_;
};

}  // namespace gabline
