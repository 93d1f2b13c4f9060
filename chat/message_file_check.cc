#include "chat/message_file_check.h"

#include <cerrno>
#include <set>

#include "door/door_exit.h"

namespace gabline {
namespace {

// The problem a guarded read (ReadNodeFile) answered with `err`; success for
// errors that say nothing about the file's kind.
Status ProblemOfReadError(int err) {
  switch (err) {
    case ELOOP:
      return Status::Failure("a symbolic link", err);
    case EFBIG:
      return Status::Failure("larger than 64 KB", err);
    case EISDIR:
      return Status::Failure("a directory", err);
    case kErrNotRegularFile:
      return Status::Failure("not a plain file", err);
    default:
      return Status();
  }
}

}  // namespace

Status MessageFileProblem(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (fs.LinkStat(path, info) != 0 || !info.exists) return Status();  // the read decides
  switch (info.kind) {
    case FileKind::kRegular:
      break;
    case FileKind::kLink:
      return Status::Failure("a symbolic link", ELOOP);
    case FileKind::kDirectory:
      return Status::Failure("a directory", EISDIR);
    case FileKind::kFifo:
      return Status::Failure("a FIFO", kErrNotRegularFile);
    case FileKind::kDevice:
      return Status::Failure("a device", kErrNotRegularFile);
    case FileKind::kSocket:
      return Status::Failure("a socket", kErrNotRegularFile);
    case FileKind::kOther:
      return Status::Failure("not a plain file", kErrNotRegularFile);
  }
  if (uint64_t(info.size) > kMaxMessageBytes) return Status::Failure("larger than 64 KB", EFBIG);
  return Status();
}

bool RefuseMessageFile(ChatSession& chat, const std::string& path, int read_err) {
  FileSystem& fs = *chat.door.io.fs;
  const Status problem =
      read_err == 0 ? MessageFileProblem(fs, path) : ProblemOfReadError(read_err);
  if (problem.ok()) return false;
  // A directory cannot be removed as a file; the others lose their name
  // here, so each is reported once.
  static std::set<std::string> reported;
  const bool removed = problem.error() != EISDIR && fs.Remove(path) == 0;
  if (reported.insert(path).second || removed) {
    SysopLog(chat.door, "Message file " + path + " is " + problem.text() + ": " +
                            (removed ? "removed unread" : "skipped"));
  }
  if (removed) reported.erase(path);
  return true;
}

}  // namespace gabline
