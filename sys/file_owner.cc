#include "sys/file_owner.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gabline {

Status GiveOwnerOf(const std::string& path, const std::string& like) {
  struct stat want {};
  if (stat(like.empty() ? "." : like.c_str(), &want) != 0)
    return Status::FromErrno(errno, "cannot look at " + like);
  struct stat now {};
  if (lstat(path.c_str(), &now) != 0) return Status::FromErrno(errno, "cannot look at " + path);
  if (now.st_uid == want.st_uid && now.st_gid == want.st_gid) return Status();
  // Only root may give a file away; another account may still give it the
  // directory's group when it belongs to it.
  const uid_t uid = now.st_uid == want.st_uid ? uid_t(-1) : want.st_uid;
  if (lchown(path.c_str(), uid, want.st_gid) != 0)
    return Status::FromErrno(errno,
                             "cannot give " + path + " the door directory's owner and group");
  return Status();
}

}  // namespace gabline
