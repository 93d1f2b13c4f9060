// The program's entry: builds the real platform, runs one caller's visit and
// turns every way out into exit code 0. A run-time failure anywhere becomes
// the fatal error report.
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/bridge_command.h"
#include "chat/chat_session.h"
#include "chat/usage.h"
#include "door/door_exit.h"
#include "door/error_report.h"
#include "door/real_platform.h"
#include "monitor/monitor_command.h"
#include "monitor/status_command.h"
#include "session/door.h"
#include "sys/door_error.h"
#include "sys/keyboard_signals.h"

namespace {

using namespace gabline;

// Error numbers of the report for failures that are not door errors.
int CodeForException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return kErrOutOfMemory;
  if (dynamic_cast<const std::out_of_range*>(&e)) return kErrSubscriptOutOfRange;
  if (dynamic_cast<const std::overflow_error*>(&e)) return kErrOverflow;
  if (dynamic_cast<const std::length_error*>(&e)) return kErrOutOfStringSpace;
  return kErrIllegalFunctionCall;
}

// The location reported for a failure that carries none.
constexpr int kLocProgramEntry = 1;

// Shows and logs the failure and ends; a failure inside the report itself
// still restores the terminal and the line.
int Report(Door& door, int code, int location, const std::string& reason = "") {
  try {
    ErrorText(door, code, location, reason);
  } catch (...) {
  }
  ReleaseEnds(door);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The keyboard signals are ignored already, before any library's start-up
  // code (program/keyboard_signals_first.cc).
  {
    // Help and version before anything touches a file.
    std::vector<std::string> words(argv + 1, argv + argc);
    switch (InformationRequested(words)) {
      case InfoRequest::Help:
        std::cout << UsageText() << std::flush;
        return 0;
      case InfoRequest::Version:
        std::cout << VersionText() << std::flush;
        return 0;
      case InfoRequest::None:
        break;
    }
  }
  {
    // The sysop's monitor programs, the room's status and the IRC bridge run
    // instead of a caller's session, in the sysop's own terminal with its
    // keys as usual.
    std::vector<std::string> words(argv + 1, argv + argc);
    if (IsMonitorCommand(words)) {
      DefaultKeyboardSignals();
      SystemClock clock;
      return RunMonitorCommand(words, ".", clock, std::cout);
    }
    if (IsStatusCommand(words)) {
      DefaultKeyboardSignals();
      SystemClock clock;
      return RunStatusCommand(words, ".", clock, std::cout, std::cerr);
    }
    if (IsBridgeCommand(words)) {
      // A bridge the sysop started in a terminal stops on Ctrl-C.
      DefaultKeyboardSignals();
      SystemClock clock;
      return RunBridgeCommand(words, ".", clock, std::cerr);
    }
  }
  SystemClock clock;
  RealPlatform platform(clock, ".");
  Door door(platform.platform());
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    RunChat(door, args);
  } catch (const DoorEnded&) {
    // Every orderly end, and the end of the error report, exits 0.
  } catch (const DoorError& e) {
    return Report(door, e.code(), e.location(), e.reason());
  } catch (const std::exception& e) {
    return Report(door, CodeForException(e), kLocProgramEntry);
  } catch (...) {
    ReleaseEnds(door);
  }
  ReleaseEnds(door);
  return 0;
}
