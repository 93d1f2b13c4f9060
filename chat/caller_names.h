// The rules behind names callers can trust: the caller's name on the BBS,
// the sysop's list of banned names, and the mark that tells a chat name
// apart from the sysop's or from a present caller's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/session_record.h"

namespace gabline {

// The longest chat name.
inline constexpr size_t kAliasMaxLength = 40;

// The caller's name on the BBS: the alias or handle where the drop file
// has one, else the first name; control characters left out, blanks
// trimmed, cut to the chat name's length.
std::string BbsName(const SessionRecord& session);

// True when `name` is one of `banned` as the other callers would read it
// (compared as LooksLike of nodes/look_alike.h makes them: colour markers,
// doubled blanks and case ignored, so "|Troll| Face" and "Troll  Face" are
// "Troll Face"); an empty name is never banned.
bool IsBanned(const std::vector<std::string>& banned, std::string_view name);

// What decides whether a chat name needs its mark.
struct NameCheck {
  std::string alias;                 // the chat name chosen
  int node = 0;                      // this node
  std::string sysop_name;            // from the door configuration file
  std::string caller_name;           // the drop file's user name
  std::vector<std::string> present;  // the chat names of the other present callers
};

// The chat name as it is shown: unchanged, or with " (n)" (this node's
// number) after it - cut so that the whole stays within 40 characters -
// when it looks like the sysop's name (and the caller is not the sysop's
// own account) or like a present caller's name.
std::string MarkedAlias(const NameCheck& check);

}  // namespace gabline
