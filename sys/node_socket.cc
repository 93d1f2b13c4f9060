/*
 * Binds a Unix-domain socket by its bare name from inside the target directory, after removing an
 * old socket found there. Failures return -1 with the reason in `problem`, and a descriptor
 * already made is closed first. Listening on a stream socket is left to the caller.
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

int OpenNodeSocket(const std::string& dir, const std::string& name, int type,
                   std::string& problem) {
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      problem = path + " exists and is not a socket";
      return -1;
    }
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem = "cannot make a socket: " + std::string(strerror(errno));
    return -1;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (name.size() >= sizeof addr.sun_path) {
    problem = "socket name too long: " + name;
    close(fd);
    return -1;
  }
  memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  int bind_errno = 0;
  const bool bound = InDirectory(dir, [&] {
    // With this mask bind() creates the name without group or other access, leaving no gap before
    // chmod(). The mask belongs to the whole process, so it is restored at once.
    const mode_t old_mask = umask(077);
    const int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    bind_errno = errno;
    umask(old_mask);
    if (rc == 0) chmod(name.c_str(), 0600);
    return rc == 0;
  });
  if (!bound) {
    problem = "cannot bind " + name + " in " + dir + ": " +
              strerror(bind_errno != 0 ? bind_errno : errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace gabline
