#include "display/error_report.h"

#include "display/caller_notice.h"

#include "door/door_exit.h"
#include "door/wait.h"
#include "sys/door_error.h"
#include "sys/video.h"

namespace gabline {
namespace {

struct ErrorEntry {
  int code;
  const char* text;
};

constexpr ErrorEntry kErrorTexts[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal Function Call"},
    {6, "Overflow"},
    {7, "Out of Memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate Definition"},
    {11, "Division by Zero"},
    {13, "Type Mismatch"},
    {14, "Out of String Space"},
    {24, "Device Timeout"},
    {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {50, "FIELD overflow"},
    {52, "Bad File Number"},
    {53, "File not found"},
    {54, "Bad File Mode"},
    {55, "File already OPEN"},
    {57, "Device I/O Error"},
    {58, "File Already Exists"},
    {61, "Disk Full"},
    {62, "Input Past End"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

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

std::string ErrorMessage(int code) {
  for (const ErrorEntry& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "Undefined error";
}

void ErrorText(Door& door, int code, int line) {
  door.ending = true;
  // Every step is tried on its own: a failure while reporting a failure
  // must neither come back here nor keep the door from ending.
  try {
    TellCallerUnavailable(door);
  } catch (const DoorEnded&) {
  } catch (...) {
  }
  try {
    ShowReport(door, ErrorMessage(code));
    DelaySeconds(door, 2);
  } catch (const DoorEnded&) {
  } catch (...) {
  }
  try {
    AppendErrorLog(door, code, line);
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
