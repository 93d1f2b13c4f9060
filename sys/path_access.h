// Why a path cannot be reached: the first directory on the way that this
// process may not enter. A file behind such a directory is there for the
// BBS but not for the door's account, which the sysop must be told apart
// from a file that does not exist.
#pragma once

#include <string>

namespace gabline {

// The first directory of `path` (relative paths from the current
// directory) that exists but may not be searched by this process; "" when
// every directory on the way can be entered.
std::string ClosedDirectoryOnTheWay(const std::string& path);

// `path` from the root: a relative path is taken from the current directory
// (the door directory), so a log line names the place whatever the BBS's
// working directory was. Unchanged when the current directory is unknown.
std::string AbsolutePathOf(const std::string& path);

}  // namespace gabline
