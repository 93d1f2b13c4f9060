/*
 * Folds errno values into the smaller ErrorText table and throws the result; several causes share
 * a number, so the exception also carries a text made from the errno itself.
 */
#include "sys/door_error.h"

#include <cerrno>

#include "sys/status.h"

namespace gabline {

int DoorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EEXIST:
      return kErrFileExists;
    case EIO:
      return kErrDeviceIo;
    case ERANGE:
    case EOVERFLOW:
      return kErrOverflow;
    case EBUSY:
      return kErrFileAlreadyOpen;
    default:
      // Values without a case, 0 included, give 57, the same as EIO.
      return kErrDeviceIo;
  }
}

void ThrowErrno(int err, int location, const std::string& what, const std::string& reason) {
  throw DoorError(DoorCodeFromErrno(err), location, Status::FromErrno(err, what).text(), reason);
}

}  // namespace gabline
