#include "chat/incoming.h"

#include <cerrno>

#include "chat/chat_io.h"
#include "chat/chat_text.h"
#include "chat/node_files.h"
#include "display/display.h"
#include "sys/door_error.h"

namespace gabline {

bool ShowIncoming(ChatSession& chat) {
  std::vector<std::string> names = FindAll(chat, "PU*." + std::to_string(chat.Node()));
  if (names.empty()) return false;
  FileSystem& fs = *chat.door.io.fs;
  for (const auto& name : names) {
    const std::string path = chat.Path(name);
    std::string data;
    if (int err = fs.ReadFile(path, data); err != 0) {
      ThrowErrno(err, kLocIncomingRead, "cannot read " + path);
    }
    NewLines(chat.door, 1);
    for (const auto& line : SplitLines(data)) ChatPrint(chat, line, 7);
    // Only this node deletes its messages; one that is already gone is no
    // error.
    if (int err = fs.Remove(path); err != 0 && err != ENOENT) {
      ThrowErrno(err, kLocIncomingDelete, "cannot delete " + path);
    }
  }
  return true;
}

}  // namespace gabline
