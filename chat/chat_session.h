// One caller's visit to the chat: the program's main flow from the start
// of the door session to the command prompt, the prompt's dispatch and the
// orderly quit.
#pragma once

#include <string>
#include <vector>

#include "chat/chat_state.h"
#include "chat/usage.h"
#include "door/door.h"

namespace gabline {

// The three door settings the chat hands to the door kit.
inline constexpr const char* kChatProgramName = "Fernbrook's Gabline ";
inline constexpr const char* kChatProgramVersion = kGablineVersion;
inline constexpr int16_t kChatInactivityLimit = 15000;

// Runs the whole visit; returns only by DoorEnded (thrown by DoorExit or
// ErrorText). From the graphics detection on, a run-time failure ends
// through the fatal error report.
void RunChat(Door& door, const std::vector<std::string>& args);

// The visit after the door session has started and the graphics are known:
// brief screen, banner, cleanup, alias, presence file, listing, prompt.
void ChatVisit(ChatSession& chat);

// Prints the prompt, waits and runs one command after another; never
// returns.
[[noreturn]] void CommandPrompt(ChatSession& chat);

// Runs the command of the key in KeyString (either case). False when the
// key names no command (the prompt is printed again at the cursor).
bool DispatchCommand(ChatSession& chat);

// "Q": removes this node's presence file and the lockouts it placed, then
// ends the door with its farewell.
[[noreturn]] void QuitChat(ChatSession& chat);

}  // namespace gabline
