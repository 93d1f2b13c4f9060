// A file operation that failed, told to the sysop: one sysop-log line with
// the file, the directory it is in, the operation and the system's reason,
// such as "cannot open DOOR.SYS in /srv/bbs/node1: Permission denied (the
// directory /srv/bbs/node1 cannot be entered)". The error report that
// follows keeps its own number and text.
#pragma once

#include <string>

#include "session/door.h"
#include "sys/status.h"

namespace gabline {

// The sentence for `operation` ("open", "read", "write", "lock", "delete",
// "list") on `path` failing with errno `err`. `closed_dir` is the directory
// on the way that may not be entered ("" when none is known).
std::string FileErrorText(const std::string& operation, const std::string& path, int err,
                          const std::string& closed_dir = "");

// Writes that sentence to the sysop log (looking for a closed directory on
// the way when the reason is a permission) and returns the reason alone
// ("Permission denied: a directory on the way cannot be entered"), for the
// error report's own sysop-log line (DoorError's reason).
Status LogFileError(Door& door, const std::string& operation, const std::string& path, int err);

// LogFileError, then the door error for `err` at `location` with that
// reason.
[[noreturn]] void FileFailure(Door& door, int err, int location, const std::string& operation,
                              const std::string& path);

}  // namespace gabline
