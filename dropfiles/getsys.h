// The drop-file readers: each fills the session record from the BBS's drop
// file at DropFilePath. The file is found through DropFileOpenPath (the
// path as the sysop wrote it) and the resolver, so a lower-case "door.sys"
// is found; the files beside it (PCBOARD.SYS beside USERS.SYS, DOOR.SYS
// beside USERINFO.DAT, PCBOARD.DAT) are found without regard to case in the
// same directory. Every file is read through door.io.fs.
//
// Failures: a drop file that cannot be opened, a PCBOARD.SYS too short for
// its record or one without a connect speed throw DropFileStop (below) to
// the start-up, which shows the notice and ends the door; a drop file
// that is not text (13), has a line longer than 1024 characters or is too
// large (6), a GTUSER.BBS line with too few words (5), a short USERS.SYS
// (62) or a user record number past the end of the PCBoard user file (63)
// throw DoorError with the location numbers of dropfiles/drop_locations.h,
// after a clear line in the sysop log. A failed read leaves DropFileType 0,
// so nothing is written back. A number too large for its field takes the
// nearest value the field holds; the line is written back as read while
// that value is unchanged.
#pragma once

#include <string>

#include "dropfiles/read_pcboard.h"
#include "dropfiles/read_text.h"
#include "session/door.h"

namespace gabline {

// How a reader stops the start-up when the drop file cannot serve at all.
// The reader has written the sysop log's line; the start-up's trap shows
// the notice, pauses and ends the door. Not a std::exception, so no
// reader's own trap takes it for a run-time failure.
struct DropFileStop {
  enum Notice {
    // "Error reading System File!!" for 4 seconds, then DoorError(code,
    // location) to the error report.
    kSystemFileUnreadable,
    // "Error reading PCBOARD.SYS" for 4 seconds, then the end without a
    // write-back.
    kShortPcboardSys,
    // The end without a write-back, nothing shown.
    kEndQuietly,
  };
  Notice notice;
  int code = 0;
  int location = 0;
  std::string message{};
  std::string reason{};  // the DoorError's reason (kSystemFileUnreadable)
};

// Returns when the file at `path` can be opened for reading. Otherwise
// notes it in the sysop log and throws DropFileStop (kSystemFileUnreadable,
// error 53 at `location`).
void OpenDropFile(Door& door, const std::string& path, int location);

// The kind of drop file a path names (compared in upper case), by the
// choice table of the start-up: PCBOARD.SYS, USERS.SYS, DOOR.SYS,
// CALLINFO.BBS, DORINFO within the last 12 characters, SFDOORS.DAT,
// USERINFO.DAT, GTUSER.BBS, TRIBBS.SYS, DOOR32.SYS; kNoDropFile for an
// unknown name (the start-up's "Configuration error!").
DropFileKind DropFileKindFor(const std::string& upper_path);
// Runs the reader that DropFilePath names (for USERINFO.DAT the DOOR.SYS
// beside it first); does nothing for an unknown name. For GTUSER.BBS the
// start-up sets ComPortText, ComPort and NodeNumber from its configuration
// lines 5 and 6 before: the reader leaves them alone.
void ReadDropFile(Door& door);

}  // namespace gabline
