/*
 * Questions the kernel about descriptors without reading from them or changing them.
 */
#include "sys/descriptor_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gabline {

bool DescriptorUsable(int fd, bool want_socket, bool want_tty) {
  // F_GETFD fails on a number that is not open, whatever kind of descriptor was expected.
  if (fd < 0 || ::fcntl(fd, F_GETFD) == -1) return false;
  struct stat st = {};
  if (::fstat(fd, &st) != 0) return false;
  if (want_socket && !S_ISSOCK(st.st_mode)) return false;
  if (want_tty && !::isatty(fd)) return false;
  return true;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace gabline
