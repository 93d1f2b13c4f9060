// The sysop's own files (screen files, action tables, art files) may be
// symbolic links: sysops keep them elsewhere and link them in. A link some
// other account planted in a shared door directory could instead show a
// caller any file the door can read, so a link counts only when its owner
// is this process's account, the owner of the directory it is in, or root.
#pragma once

#include <string>

#include "sys/file_system.h"

namespace gabline {

// True unless `path` is a symbolic link owned by an account other than
// this process's, its directory's owner and root.
bool LinkOwnerTrusted(FileSystem& fs, const std::string& path);

}  // namespace gabline
