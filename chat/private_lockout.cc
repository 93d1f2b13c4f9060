/*
 * Runs the three commands that ask for one node number and act on that node. Each prompts through
 * AskNode, which reads the entry by way of the door's shared KeyString, and tests the entry before
 * it is used in a file name. A private message also needs its target present and not locking this
 * node out; the lockout commands need digits only.
 */
#include "chat/private_lockout.h"

#include "chat/chat_io.h"
#include "chat/public_lines.h"
#include "display/display.h"
#include "nodes/delivery.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"

namespace gabline {
namespace {

constexpr int16_t kNodeEntryLength = 3;
constexpr int kRuleWidth = 77;

// Reads a node entry after `prompt` in colour 15.
std::string AskNode(ChatSession& chat, const std::string& prompt) {
  ChatPrint(chat, prompt, 15, false);
  ChatInput(chat, kNodeEntryLength);
  return chat.door.input.KeyString;
}

}  // namespace

void SendPrivate(ChatSession& chat) {
  NewLines(chat.door, 1);
  const std::string target = AskNode(chat, "Enter Node Number to Send Message To: ");
  const std::string self = std::to_string(chat.Node());
  // The entry becomes part of file names: only a plain node number is used.
  if (!NamesANode(target) || !IsPresent(chat, target)) {
    ChatPrint(chat, "Not an Active Node!", 12);
    return;
  }
  if (HasLockedOut(chat, target, self)) {
    ChatPrint(chat, "You're Locked out of That Node!", 12);
    return;
  }
  // The target is a copy, so it survives this; the node number would otherwise still be in the
  // shared input when composing starts.
  chat.door.input.KeyString.clear();
  std::vector<std::string> lines = ComposeLines(chat, PrivateHeader(chat.Node(), chat.Alias));
  NewLines(chat.door, 1);
  DeliverTo(chat, target, lines, MessageKind::kPrivate);
}

void LockNode(ChatSession& chat) {
  NewLines(chat.door, 1);
  ChatRule(chat, '-', kRuleWidth, 8);
  const std::string target = AskNode(chat, "Enter Node # To Lock Out [ENTER Alone Aborts]: ");
  // Presence is not asked for, so an absent node can be locked out too.
  if (!IsDigitsOnly(target)) return;
  PlaceLockout(chat, target);
  ChatPrint(chat, " Node # " + target + " Now Locked out", 12);
  ChatRule(chat, '-', kRuleWidth, 8);
}

void UnlockNode(ChatSession& chat) {
  NewLines(chat.door, 1);
  ChatRule(chat, '-', kRuleWidth, 8);
  const std::string target = AskNode(chat, "Enter Node # To UnLock [ENTER Alone Aborts]: ");
  if (!IsDigitsOnly(target)) return;
  // The confirmation follows whether or not a lockout existed.
  LiftLockout(chat, target);
  ChatPrint(chat, " Node # " + target + " Now UnLocked ", 12);
  ChatRule(chat, '-', kRuleWidth, 8);
}

}  // namespace gabline
