#include "chat/message_file_check.h"

#include <cerrno>
#include <set>

#include "door/door_exit.h"

namespace gabline {
namespace {

std::string ProblemOfReadError(int err) {
  switch (err) {
    case ELOOP:
      return "a symbolic link";
    case EFBIG:
      return "larger than 64 KB";
    case EISDIR:
      return "a directory";
    case kErrNotRegularFile:
      return "not a plain file";
    default:
      return "";
  }
}

}  // namespace

std::string MessageFileProblem(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (fs.LinkStat(path, info) != 0 || !info.exists) return "";  // the read decides
  if (info.is_link) return "a symbolic link";
  if (info.is_dir) return "a directory";
  if (info.IsFifo()) return "a FIFO";
  if (info.IsDevice()) return "a device";
  if (info.IsSocket()) return "a socket";
  if (!info.IsRegular()) return "not a plain file";
  if (uint64_t(info.size) > kMaxMessageBytes) return "larger than 64 KB";
  return "";
}

bool RefuseMessageFile(ChatSession& chat, const std::string& path, int read_err) {
  FileSystem& fs = *chat.door.io.fs;
  const std::string problem =
      read_err == 0 ? MessageFileProblem(fs, path) : ProblemOfReadError(read_err);
  if (problem.empty()) return false;
  // A directory cannot be removed as a file; the others lose their name
  // here, so each is reported once.
  static std::set<std::string> reported;
  const bool removed = problem != "a directory" && fs.Remove(path) == 0;
  if (reported.insert(path).second || removed) {
    SysopLog(chat.door, "Message file " + path + " is " + problem + ": " +
                            (removed ? "removed unread" : "skipped"));
  }
  if (removed) reported.erase(path);
  return true;
}

}  // namespace gabline
