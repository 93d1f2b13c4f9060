#include "sys/sysop_file_links.h"

#include <unistd.h>

#include <cstring>

namespace gabline {

bool LinkOwnerTrusted(FileSystem& fs, const std::string& path) {
  FileInfo link;
  if (fs.LinkStat(path, link) != 0 || !link.exists || !link.is_link) return true;
  if (link.uid == 0 || link.uid == ::geteuid()) return true;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  FileInfo dir_info;
  return fs.LinkStat(dir, dir_info) == 0 && dir_info.exists && !dir_info.is_link &&
         dir_info.uid == link.uid;
}

std::string ReadSysopFile(FileSystem& fs, const std::string& path, std::string& out, size_t limit) {
  out.clear();
  if (!LinkOwnerTrusted(fs, path)) return "it is a link another account made";
  if (int err = fs.ReadFile(path, out, limit); err != 0) {
    out.clear();
    return std::strerror(err);
  }
  return "";
}

}  // namespace gabline
