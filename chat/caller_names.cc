/*
 * Builds the caller's BBS name and compares names by how they look, not by their bytes. Both the
 * ban test and the marking rely on LooksLike forms.
 */
#include "chat/caller_names.h"

#include "nodes/look_alike.h"
#include "terminal/text.h"

namespace gabline {
std::string BbsName(const SessionRecord& session) {
  std::string name;
  for (const std::string* field : {&session.UserAlias, &session.FirstName}) {
    name.clear();
    for (char c : *field) {
      // Where char is signed, bytes from 128 up would be negative and fail the test for 32; the
      // cast keeps them.
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 32 && u != 127) name.push_back(c);
    }
    name = TrimBlanks(name);
    if (!name.empty()) break;
  }
  // The cut can leave a blank at the end, hence the second trim.
  if (name.size() > kAliasMaxLength) name = TrimBlanks(name.substr(0, kAliasMaxLength));
  return name;
}

bool IsBanned(const std::vector<std::string>& banned, std::string_view name) {
  return LooksLikeAny(name, banned);
}

std::string MarkedAlias(const NameCheck& check) {
  const std::string looks = LooksLike(check.alias);
  // A name with nothing visible left cannot clash and stays unmarked.
  if (looks.empty()) return check.alias;
  const std::string sysop = LooksLike(check.sysop_name);
  const bool clash = (!sysop.empty() && looks == sysop && LooksLike(check.caller_name) != sysop) ||
                     LooksLikeAny(check.alias, check.present);
  if (!clash) return check.alias;
  const std::string mark = " (" + std::to_string(check.node) + ")";
  std::string alias = check.alias;
  // The mark keeps its full length; only the alias gives way.
  if (alias.size() + mark.size() > kAliasMaxLength) alias.resize(kAliasMaxLength - mark.size());
  while (!alias.empty() && alias.back() == ' ') alias.pop_back();
  return alias + mark;
}

}  // namespace gabline
