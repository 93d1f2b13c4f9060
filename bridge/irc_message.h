// One line of the IRC protocol taken apart: the sender, the command and its
// parameters; and the small rules around it (nick comparison, CTCP).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gabline {

struct IrcMessage {
  std::string prefix;               // "nick!user@host" or a server name; "" when absent
  std::string command;              // upper case: "PRIVMSG", "001"
  std::vector<std::string> params;  // the last one may hold blanks

  // The nick of the prefix (the part before "!").
  std::string Nick() const { return prefix.substr(0, prefix.find('!')); }
  const std::string& Param(size_t i) const;
};

// Parses one received line (message tags are skipped). False when it holds
// no command.
bool ParseIrcLine(std::string_view line, IrcMessage& msg);

// True when two nicks or channel names are the same under the protocol's
// case rules ("[]\~" are the upper case of "{}|^").
bool SameIrcName(std::string_view a, std::string_view b);

// A nick or channel name in the protocol's lower case, for use as a key.
std::string IrcFold(std::string_view name);

// A CTCP request inside a PRIVMSG text ("\1ACTION waves\1"): its command in
// upper case and the rest. False when the text is no CTCP.
bool SplitCtcp(std::string_view text, std::string& command, std::string& rest);

// The text of a CTCP ACTION.
std::string CtcpAction(std::string_view text);

}  // namespace gabline
