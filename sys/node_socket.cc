/*
 * Binds a Unix socket under a bare name from inside its directory, and later removes that name if
 * it is still the same socket. BoundSocketName notes device and inode when constructed, so it has
 * to be made after OpenNodeSocket has bound the name for Remove to compare against the right
 * socket.
 */
#include "sys/node_socket.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sys/monitor_protocol.h"

namespace gabline {

Status OpenNodeSocket(const std::string& dir, const std::string& name, int type, int& fd) {
  fd = -1;
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return Status::Failure(path + " exists and is not a socket");
    unlink(path.c_str());
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equal length is refused too, since the copy below takes the closing NUL as well.
  if (name.size() >= sizeof addr.sun_path) return Status::Failure("socket name too long: " + name);
  const int made = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (made < 0) return Status::FromErrno(errno, "cannot make a socket");
  memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  int bind_errno = 0;
  const bool bound = InDirectory(dir, [&] {
    // The mask is in force as bind creates the name, so group and others have no access even
    // before the chmod. It is process-wide and is put back right after.
    const mode_t old_mask = umask(077);
    const int rc = bind(made, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Kept now, before umask or chmod can change errno.
    bind_errno = errno;
    umask(old_mask);
    if (rc == 0) chmod(name.c_str(), 0600);
    return rc == 0;
  });
  if (!bound) {
    const int err = bind_errno != 0 ? bind_errno : errno;
    close(made);
    return Status::FromErrno(err, "cannot bind " + name + " in " + dir);
  }
  fd = made;
  return Status();
}

BoundSocketName::BoundSocketName(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0) {
    dev_ = uint64_t(st.st_dev);
    ino_ = uint64_t(st.st_ino);
  }
}

void BoundSocketName::Remove() const {
  struct stat st {};
  if (!path_.empty() && lstat(path_.c_str(), &st) == 0 && uint64_t(st.st_dev) == dev_ &&
      uint64_t(st.st_ino) == ino_) {
    unlink(path_.c_str());
  }
}

}  // namespace gabline
