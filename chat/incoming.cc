#include "chat/incoming.h"

#include "chat/chat_io.h"
#include "chat/recent_lines.h"
#include "display/caller_batch.h"
#include "display/display.h"
#include "nodes/message_intake.h"
#include "session/file_failure.h"

namespace gabline {
namespace {

// Shows the files `names` and the messages handed over in datagrams, in the
// order written, each after a line feed, and deletes the files.
bool ShowFiles(ChatSession& chat, const std::vector<std::string>& names, MessageNames from) {
  const MessageIntake intake = TakeMessages(chat, names, from);
  for (const MessageFile& file : intake.unreadable)
    FileFailure(chat.door, file.err, kLocIncomingRead, "read", file.path);
  std::vector<const MessageFile*> shown;
  {
    // The messages go to the caller as one write, not one per line, and
    // before the deletions, which may wait for the directory.
    CallerBatch batch(chat.door);
    for (const MessageFile& file : intake.read) {
      // Already shown among the lines said before the caller came.
      if (DropShownAtArrival(chat, file)) continue;
      NewLines(chat.door, 1);
      for (const auto& line : file.lines) ChatPrint(chat, line, 7);
      shown.push_back(&file);
    }
  }
  for (const MessageFile* file : shown) {
    if (int err = RemoveMessage(chat, *file); err != 0)
      FileFailure(chat.door, err, kLocIncomingDelete, "delete", file->path);
  }
  return !shown.empty();
}

}  // namespace

bool ShowIncoming(ChatSession& chat) {
  std::vector<std::string> names = SearchMessages(chat);
  if (names.empty() && !MessagesHeld(chat)) return false;
  return ShowFiles(chat, names, MessageNames::kSearched);
}

bool ShowHeardIncoming(ChatSession& chat) {
  const std::vector<std::string> names = HeardByAge(chat);
  if (names.empty() && !MessagesHeld(chat)) return false;
  return ShowFiles(chat, names, MessageNames::kHeard);
}

}  // namespace gabline
