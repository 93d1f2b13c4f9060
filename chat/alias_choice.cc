/*
 * Settles the name a caller carries in the chat and ends the door for banned ones. The drop-file
 * names are tested by one entry point and the chosen alias by the other; both leave through
 * TurnAway, which does not return. The names on other nodes are read from their presence files, so
 * a clash is judged against who is present at that moment.
 */
#include "chat/alias_choice.h"

#include <cerrno>

#include "chat/caller_names.h"
#include "chat/chat_io.h"
#include "door/door_exit.h"
#include "door/time_limits.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/word_mask.h"
#include "session/sysop_log.h"

namespace gabline {
namespace {

[[noreturn]] void TurnAway(ChatSession& chat, const std::string& name) {
  SysopLog(chat.door, "The banned name " + name + " was turned away");
  // The reason for the end is noted before DoorExit, since nothing after that call runs.
  NoteSessionEnd(chat.door, SessionEnd::kRefused, "the banned name " + name);
  ChatPrint(chat, kClosedToYou, 12);
  DoorExit(chat.door, "Y", SessionEnd::kRefused);
}

// The chat names of the callers present on other nodes.
std::vector<std::string> OtherAliases(ChatSession& chat) {
  std::vector<std::string> aliases;
  NodeDirectory dir(chat);
  for (int k = 1; k <= kScanNodes; ++k) {
    if (k == chat.Node() || !dir.IsPresent(k)) continue;
    std::string line;
    // A node whose presence file cannot be read is left out and does not stop the choice.
    if (ReadFirstLine(chat, dir.PresencePath(k), line) != 0) continue;
    aliases.push_back(PresenceAlias(line));
  }
  return aliases;
}

}  // namespace

void TurnAwayBannedCaller(ChatSession& chat) {
  const SysopSettings& sysop = chat.door.sysop;
  const SessionRecord& s = chat.door.session;
  if (sysop.BannedNames.empty()) return;
  // BbsName is tested as well because it may differ from the raw fields: cleaned, cut to 40
  // characters, or the first name when there is no handle.
  for (const std::string& name : {s.UserName, s.UserAlias, BbsName(s)})
    if (IsBanned(sysop.BannedNames, name)) TurnAway(chat, StripControl(name));
}

void ChooseAlias(ChatSession& chat) {
  Door& door = chat.door;
  const SysopSettings& sysop = door.sysop;
  if (sysop.Alias == AliasRule::kBbsOnly) {
    chat.Alias = BbsName(door.session);
  } else {
    ChatPrint(chat, "Enter Alias to Use Here : ", 12, false);
    ChatInput(chat, int16_t(kAliasMaxLength));
    chat.Alias = RTrim(door.input.KeyString);
    if (sysop.Alias == AliasRule::kBbsWhenEmpty && chat.Alias.empty())
      chat.Alias = BbsName(door.session);
  }
  if (!sysop.Found) return;
  // The ban is tested on the name before masking, as stars could hide a banned name from the
  // comparison. The mark comes last, so it is judged and added on the name as others will see it.
  if (IsBanned(sysop.BannedNames, chat.Alias)) TurnAway(chat, chat.Alias);
  chat.Alias = MaskWords(chat.Alias, sysop.MaskedWords);
  NameCheck check;
  check.alias = chat.Alias;
  check.node = chat.Node();
  check.sysop_name = door.session.SysopName;
  check.caller_name = door.session.UserName;
  check.present = OtherAliases(chat);
  chat.Alias = MarkedAlias(check);
}

}  // namespace gabline
