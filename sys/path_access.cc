#include "sys/path_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace gabline {

std::string ClosedDirectoryOnTheWay(const std::string& path) {
  // Every proper prefix ending before a slash is a directory on the way.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
      // A directory further up that cannot be entered hides this one; one
      // that is missing ends the search.
      return "";
    }
    if (!S_ISDIR(st.st_mode)) return "";
    if (::faccessat(AT_FDCWD, dir.c_str(), X_OK, AT_EACCESS) != 0) return dir;
  }
  return "";
}

std::string AbsolutePathOf(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return full.lexically_normal().string();
}

}  // namespace gabline
