#include "chat/who_help.h"

#include <cerrno>
#include <string>

#include "chat/chat_io.h"
#include "display/clear_screen.h"
#include "door/screen_files.h"
#include "door/terminal_io.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "session/file_failure.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

constexpr int kLinesPerPage = 15;
// A bridge whose link is down, in the list and below it.
constexpr const char* kNotLinkedMark = "  (not linked)";
constexpr const char* kNotLinkedWhy = "what is said here waits for it.";

// The screen file for the caller's terminal.
std::string ScreenFor(ChatSession& chat, const char* ansi, const char* plain) {
  return chat.door.session.AnsiOn != 0 ? ansi : plain;
}

}  // namespace

void ListPresent(ChatSession& chat) {
  NodeDirectory dir(chat);
  int counter = 1;
  // The channels of the bridges present whose link is down.
  std::vector<std::string> unlinked;
  for (int k = 1; k <= kScanNodes; ++k) {
    if (!dir.IsPresent(k)) continue;
    std::vector<std::string> lines;
    int err = ReadNodeFileLines(chat, dir.PresencePath(k), lines);
    // A node that left since the look at the directory, or a file without
    // a line, is passed over.
    if (err == ENOENT || err == ENODATA) continue;
    if (err != 0) FileFailure(chat.door, err, kLocPresenceRead, "read", dir.PresencePath(k));
    const PresenceFile file = ParsePresenceFile(lines);
    const bool down = file.has_link && !file.link.linked;
    if (down) unlinked.push_back(file.link.channel);
    ChatPrint(chat, PresenceShown(lines.front()) + (down ? kNotLinkedMark : ""), 7);
    if (++counter > kLinesPerPage) {
      PressEnter(chat.door);
      ClearScreen(chat.door);
      TitleBar(chat, kPresentTitle);
      counter = 1;
    }
  }
  // Said once more below the list, so nobody takes the channel for heard.
  for (const std::string& channel : unlinked)
    ChatPrint(chat, "The bridge to " + StripControl(channel) + " is not linked: " + kNotLinkedWhy,
              12);
}

void ShowBriefFile(ChatSession& chat) {
  std::string name = ScreenFor(chat, "brief.ans", "brief.asc");
  // This tests the same flag as ScreenFor, so the file chosen and the way it is displayed always
  // agree.
  if (chat.door.session.AnsiOn != 0) {
    ShowAnsiFile(chat.door, name, 0, 0);
  } else {
    ShowAsciiFile(chat.door, name, 0, 0);
  }
}

void ShowWho(ChatSession& chat) {
  ClearScreen(chat.door);
  TitleBar(chat, kPresentTitle);
  ListPresent(chat);
  PressEnter(chat.door);
  ClearScreen(chat.door);
}

void ShowBrief(ChatSession& chat) {
  ClearScreen(chat.door);
  ShowBriefFile(chat);
  PressEnter(chat.door);
  ClearScreen(chat.door);
}

void ShowHelp(ChatSession& chat) {
  ClearScreen(chat.door);
  std::string name = ScreenFor(chat, "pHELP.ans", "pHELP.asc");
  ShowAsciiFile(chat.door, name, 0, 0);
  PressEnter(chat.door);
  ClearScreen(chat.door);
}

}  // namespace gabline
