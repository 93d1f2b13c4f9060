#include "door/drop_file_start.h"

#include "door/caller_told.h"
#include "door/door_exit.h"
#include "door/wait.h"
#include "dropfiles/getsys.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

constexpr int16_t kNoticeSeconds = 4;

void ShowSystemFileUnreadable(Door& door) {
  LocalScreen& screen = door.local;
  screen.ClearWindow();
  screen.Write("\a");
  screen.GotoXY(19, 20);
  screen.SetColor(12, 0);
  screen.Write("Error reading System File!!");
  screen.SetColor(7, 0);
}

// The end without a write-back: the record read so far is not the caller's.
[[noreturn]] void EndWithoutWriteBack(Door& door) {
  door.session.DropFileType = kNoDropFile;
  door.ending = true;
  NoteSessionEnd(door, SessionEnd::kRefused, "the drop file could not be used");
  ReleaseEnds(door);
  throw DoorEnded{0};
}

}  // namespace

void ReadDropFileAtStart(Door& door) {
  try {
    ReadDropFile(door);
  } catch (const DropFileStop& stop) {
    switch (stop.notice) {
      case DropFileStop::kSystemFileUnreadable:
        ShowSystemFileUnreadable(door);
        // The door is on its way to the error report: a caller lost during
        // the notice shortens it and changes nothing else (no exit with a
        // write-back of a record that read nothing). The caller hears why
        // first, where the door knows the line.
        door.ending = true;
        TellCallerNotServed(door);
        DelaySeconds(door, kNoticeSeconds);
        throw DoorError(stop.code, stop.location, stop.message, stop.reason);
      case DropFileStop::kShortPcboardSys:
        door.local.Write("\a");
        door.local.Write("Error reading PCBOARD.SYS");
        door.ending = true;
        TellCallerNotServed(door);
        DelaySeconds(door, kNoticeSeconds);
        EndWithoutWriteBack(door);
      case DropFileStop::kEndQuietly:
        door.ending = true;
        if (TellCallerNotServed(door)) DelaySeconds(door, kFarewellHoldSeconds);
        EndWithoutWriteBack(door);
    }
    throw;
  }
}

}  // namespace gabline
