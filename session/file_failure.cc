/*
 * Describes a failed file operation in one sentence, logs it and raises the matching door error.
 * FileFailure calls LogFileError, which makes the path absolute, looks for a closed directory and
 * has FileErrorText build the sentence; the shorter reason it returns travels on with the error.
 */
#include "session/file_failure.h"

#include <cerrno>

#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/path_access.h"

namespace gabline {

std::string FileErrorText(const std::string& operation, const std::string& path, int err,
                          const std::string& closed_dir) {
  const size_t slash = path.rfind('/');
  // "/NOD.1" splits into "NOD.1" in "/", and a bare "DOOR.SYS" into itself in ".".
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string what =
      "cannot " + operation + " " + (name.empty() ? path : name) + " in " + dir;
  std::string text = Status::FromErrno(err, what).text();
  if (!closed_dir.empty()) {
    text += closed_dir == dir ? " (the directory cannot be entered)"
                              : " (the directory " + closed_dir + " cannot be entered)";
  }
  return text;
}

Status LogFileError(Door& door, const std::string& operation, const std::string& file, int err) {
  const std::string path = AbsolutePathOf(file);
  std::string closed;
  // Other errors skip the search, so their sentence names no closed directory.
  if (err == EACCES || err == ENOENT) closed = ClosedDirectoryOnTheWay(path);
  SysopLog(door, FileErrorText(operation, path, err, closed));
  const Status reason = Status::FromErrno(err);
  if (closed.empty()) return reason;
  return Status::Failure(reason.text() + ": a directory on the way cannot be entered", err);
}

void FileFailure(Door& door, int err, int location, const std::string& operation,
                 const std::string& path) {
  // Logging has to come first, since the throw leaves this function.
  const Status reason = LogFileError(door, operation, path, err);
  ThrowErrno(err, location, "cannot " + operation + " " + path, reason.text());
}

}  // namespace gabline
