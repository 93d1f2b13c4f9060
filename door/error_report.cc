#include "door/error_report.h"

#include "door/caller_told.h"
#include "door/door_exit.h"
#include "door/wait.h"
#include "session/error_log.h"
#include "sys/door_error.h"
#include "terminal/video.h"

namespace gabline {
namespace {

constexpr int kBannerAttr = 207;  // blinking bright white on red
constexpr int kTextFore = 28;     // blinking light red

// The banner and the error's text on the local screen, whether or not the
// sysop has the display on.
void ShowReport(Door& door, const std::string& text) {
  LocalScreen& screen = door.local;
  screen.SetWindow(1, 23);
  screen.SetColor(15, 0);
  screen.ClearWindow();
  screen.Write("\a");
  BigText(screen, "ERROR!", "#", 8, 20, kBannerAttr);
  screen.GotoXY(20, 20);
  screen.SetAttr(uint8_t(ColorToAttr(kTextFore, 0)));
  screen.Write(text);
  screen.SetColor(15, 0);
  screen.Write("  Aborting.......\r\n");
}

}  // namespace

void ErrorText(Door& door, int code, int line, const std::string& reason) {
  door.ending = true;
  // A failure before the session was under way refused the caller.
  // The system's own reason, where a file failure gave one, says more
  // than the error table's text.
  NoteSessionEnd(
      door, door.start_complete ? SessionEnd::kError : SessionEnd::kRefused,
      "error " + std::to_string(code) + ": " + (reason.empty() ? ErrorMessage(code) : reason));
  // Every step is tried on its own: a failure while reporting a failure
  // must neither come back here nor keep the door from ending.
  try {
    TellCallerNotServed(door);
  } catch (const DoorEnded&) {
  } catch (...) {
  }
  try {
    ShowReport(door, ErrorMessage(code));
    // Long enough for the caller to read the line before the BBS takes
    // the screen back.
    DelaySeconds(door, kFarewellHoldSeconds);
  } catch (const DoorEnded&) {
  } catch (...) {
  }
  try {
    AppendErrorLog(door, code, line, reason);
  } catch (const DoorEnded&) {
  } catch (...) {
  }
  try {
    ReleaseEnds(door);
  } catch (...) {
  }
  throw DoorEnded{0};
}

}  // namespace gabline
