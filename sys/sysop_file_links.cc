/*
 * Checks who owns a symbolic link before a file is read through it, and turns a refusal or a read
 * error into a failed Status with empty output.
 */
#include "sys/sysop_file_links.h"

#include <cerrno>

namespace gabline {

bool LinkOwnerTrusted(FileSystem& fs, const std::string& path) {
  FileInfo link;
  // A failed LinkStat passes too, which leaves ReadFile to report the error.
  if (fs.LinkStat(path, link) != 0 || !link.IsLink()) return true;
  if (link.owner.root || link.owner.this_account) return true;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  FileInfo dir_info;
  // A directory path that is itself a link is refused, as the owner found would be the link's.
  return fs.LinkStat(dir, dir_info) == 0 && dir_info.exists && !dir_info.IsLink() &&
         dir_info.owner.id == link.owner.id;
}

Status ReadSysopFile(FileSystem& fs, const std::string& path, std::string& out, size_t limit) {
  out.clear();
  if (!LinkOwnerTrusted(fs, path))
    return Status::Failure("it is a link another account made", EACCES);
  if (int err = fs.ReadFile(path, out, limit); err != 0) {
    out.clear();
    return Status::FromErrno(err);
  }
  return Status();
}

}  // namespace gabline
