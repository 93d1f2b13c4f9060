#include "chat/chat_session.h"

#include "chat/actions.h"
#include "chat/alias_choice.h"
#include "chat/chance.h"
#include "chat/chat_io.h"
#include "chat/idle_loop.h"
#include "chat/private_lockout.h"
#include "chat/public_lines.h"
#include "chat/recent_lines.h"
#include "chat/telegram.h"
#include "chat/who_help.h"
#include "display/boxit.h"
#include "display/clear_screen.h"
#include "display/display.h"
#include "door/door_exit.h"
#include "door/door_start.h"
#include "door/error_report.h"
#include "door/terminal_io.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "sys/door_error.h"

namespace gabline {
namespace {

constexpr int kBannerWidth = 76;
constexpr const char* kBannerTitle = "Gabline  -  the Multinode Chat Door  -  Version 1.0";

// The prompt's commands in the order they are tested, and what the sysop's
// view says the caller is doing while one runs. A command whose condition
// fails counts as any other key.
struct Command {
  char key;
  bool (*available)(ChatSession&);
  void (*run)(ChatSession&);
  NodeActivity activity;
};
const Command kCommands[] = {
    {'E', nullptr, SendPublic, NodeActivity::kTypingPublic},
    {'T', LovelinkInstalled, SendTelegram, NodeActivity::kTypingPrivate},
    {'P', nullptr, SendPrivate, NodeActivity::kTypingPrivate},
    {'L', nullptr, LockNode, NodeActivity::kInCommand},
    {'U', nullptr, UnlockNode, NodeActivity::kInCommand},
    {'A', nullptr, DoAction, NodeActivity::kInCommand},
    {'K', nullptr, DoNodeAction, NodeActivity::kInCommand},
    {'W', nullptr, ShowWho, NodeActivity::kReading},
    {'C', nullptr, ListActions, NodeActivity::kReading},
    {'?', nullptr, ShowBrief, NodeActivity::kReading},
    {'H', nullptr, ShowHelp, NodeActivity::kReading},
    {'Q', nullptr, QuitChat, NodeActivity::kLeaving},
};

void Banner(ChatSession& chat) {
  ChatRule(chat, '=', kBannerWidth, 8);
  ChatPrint(chat, kBannerTitle, 13);
  ChatRule(chat, '=', kBannerWidth, 8);
  std::string no_title;
  BoxIt(chat.door, 12, 10, 16, 70, 2, 4, 0, 0, 0, 32, 0, no_title, 0, 0);
  PressEnter(chat.door);
}

}  // namespace

void RunChat(Door& door, const std::vector<std::string>& args) {
  door.settings.ProgramName = kChatProgramName;
  door.settings.ProgramVersion = kChatProgramVersion;
  door.settings.InactivityLimit = kChatInactivityLimit;

  door.local.ClearWindow();
  DoorStart(door, args);
  PurgeComm(door, 0);
  ClearScreen(door);

  ChatSession chat(door);
  ChatPrint(chat, std::string(1, char(254)), 8, false);
  ChatPrint(chat, "Detecting Graphics..", 3);
  DetectGraphics(door);
  if (door.session.AnsiOn != 0) door.session.ColorOn = -1;

  // From here on every run-time failure of the chat ends in the report.
  try {
    ChatVisit(chat);
  } catch (const DoorError& e) {
    ErrorText(door, e.code(), e.location(), e.reason());
  }
}

void ChatVisit(ChatSession& chat) {
  Door& door = chat.door;
  TurnAwayBannedCaller(chat);
  ClearScreen(door);
  ShowBriefFile(chat);
  PressEnter(door);
  ClearScreen(door);

  Banner(chat);
  chat.chance.SeedFromClock(*door.io.clock);

  ClearScreen(door);
  // The door's start-up holds the node already; what an earlier session on
  // it left goes now, before the caller is asked for an alias.
  TakeNode(chat, kLocNodeLock);

  ChooseAlias(chat);
  // For the sysop log's line at the end of the session.
  door.chat_alias = chat.Alias;
  door.chat_alias_chosen = true;
  WritePresenceFile(chat, chat.Alias);
  NoteArrival(chat);

  ClearScreen(door);
  TitleBar(chat, kPresentTitle);
  ListPresent(chat);
  PressEnter(door);
  ClearScreen(door);
  ShowRecentLines(chat);
  CommandPrompt(chat);
}

void CommandPrompt(ChatSession& chat) {
  for (;;) {
    ChatPrint(chat, "Command ~[~}?}~]~: ", 14, false);
    // The messages shown before it and the prompt, in one write.
    chat.shown.reset();
    chat.door.input.KeyString.clear();
    if (!IdleUntilKey(chat)) continue;
    DispatchCommand(chat);
  }
}

bool DispatchCommand(ChatSession& chat) {
  const std::string key = Upper(chat.door.input.KeyString);
  if (key.size() != 1) return false;
  for (const Command& command : kCommands) {
    if (command.key != key[0]) continue;
    if (command.available != nullptr && !command.available(chat)) return false;
    chat.door.activity = command.activity;
    command.run(chat);
    return true;
  }
  return false;
}

void QuitChat(ChatSession& chat) {
  ClearScreen(chat.door);
  QuitCleanup(chat);
  DoorExit(chat.door, "Y", SessionEnd::kQuit);
}

}  // namespace gabline
