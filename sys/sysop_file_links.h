// The sysop's own files (screen files, action tables, art files, the
// settings file and the name lists it points at) may be symbolic links:
// sysops keep them elsewhere and link them in. A link some other account
// planted in a shared door directory could instead show a caller any file
// the door can read, copy its lines into the log or turn the ban and the
// word mask into an oracle for its words, so a link counts only when its
// owner is this process's account, the owner of the directory it is in, or
// root.
#pragma once

#include <string>

#include "sys/file_system.h"
#include "sys/status.h"

namespace gabline {

// True unless `path` is a symbolic link owned by an account other than
// this process's, its directory's owner and root.
bool LinkOwnerTrusted(FileSystem& fs, const std::string& path);

// Reads one of the sysop's files whole (at most `limit` bytes) unless it
// is a link LinkOwnerTrusted refuses. A failure says why not: "it is a
// link another account made" or the system's reason.
Status ReadSysopFile(FileSystem& fs, const std::string& path, std::string& out, size_t limit);

}  // namespace gabline
