// The shapes of the lines the nodes of one door directory write for each
// other, each written and parsed side by side here and nowhere else: the
// presence line of a presence file, the headers of a public and a private
// message, the action line, the companion line's prefix, and the header and
// action line of what a network bridge publishes (under "Net", never a
// node's, so a nick cannot pose as a local node). Every shape carries colour
// markup; a node number stands in the number-to-text form (" 5").
//
// Other programs write these lines from the formats alone, so the parsers
// are lenient where a writer may differ (a trailing blank trimmed) and say
// "not this shape" for anything else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

// The most lines a caller types into one message, and their length.
inline constexpr int kMessageLines = 18;
inline constexpr int kMessageWidth = 70;

// The presence line: "|Node:|" + " n" + " ^-^ " + alias + " @From@ " + city,
// shown as "|Node:| 5 ^-^ Bob @From@ Springfield".
struct PresenceFields {
  int node = 0;  // 0 when the line does not begin with "|Node:|" and a number
  std::string alias;
  std::string city;
  bool operator==(const PresenceFields&) const = default;
};
// The city comes from the drop file: its control characters are left out,
// and a " @From@ " in it is written " From ", so that the alias, which may
// hold anything a caller types, ends at the line's last " @From@ ".
std::string PresenceLine(int node, const std::string& alias, const std::string& city);
// False when the line has no " ^-^ ". The alias runs from the first " ^-^ "
// to the last " @From@ " (a line without one, or whose blank after it was
// trimmed, holds no city).
bool ParsePresenceLine(std::string_view line, PresenceFields& fields);
// The alias of a presence line; "" when the line is none.
std::string PresenceAlias(std::string_view line);
// A presence line as the listings show it: when the drop file gave no town,
// without the "From" that nothing would follow.
std::string PresenceShown(const std::string& line);

// Who a message header names.
struct HeaderFields {
  int node = 0;
  std::string alias;
  bool operator==(const HeaderFields&) const = default;
};

// The first line of a public message: "}[} ~Node~  @" + " n" + "@}]} |" +
// alias + "| : ", shown as "[ Node  5] Bob : ".
std::string PublicHeader(int node, const std::string& alias);
// The alias may hold anything; the header ends in "| : " (its last blank
// may have been trimmed by another writer).
bool ParsePublicHeader(std::string_view line, HeaderFields& fields);

// The first line of a private message: "^Private^ Message from ~Node~ @" +
// " n" + " -@ }" + alias + " :} ". Other writers have left the end out: the
// alias then runs to the end of the line.
std::string PrivateHeader(int node, const std::string& alias);
bool ParsePrivateHeader(std::string_view line, HeaderFields& fields);

// An action said to everybody, one line: "^[^@Node " + " n" + "@^]^ - " +
// text, shown as "[Node  5] - Bob waves".
struct ActionFields {
  int node = 0;
  std::string text;
  bool operator==(const ActionFields&) const = default;
};
std::string ActionLine(int node, const std::string& text);
bool ParseActionLine(std::string_view line, ActionFields& fields);

// A companion line from a node's art file: the prefix "}[}@Node " + label +
// "@}]}- {" + speaker + "{:", then the text.
struct CompanionFields {
  std::string label;
  std::string speaker;
  std::string text;
  bool operator==(const CompanionFields&) const = default;
};
std::string CompanionPrefix(const std::string& label, const std::string& speaker);
std::string CompanionLine(const CompanionFields& fields);
// The label ends at the first "@}]}- {", the speaker at the first "{:" after it.
bool ParseCompanionLine(std::string_view line, CompanionFields& fields);

// What a network bridge publishes: a header naming where the speaker is and
// who, and the first line of an action. Both names must be safe already
// (free of markup characters: the bridge's SafeHeaderName).
struct NetworkFields {
  std::string where;
  std::string speaker;  // the header's; the action line's text
  bool operator==(const NetworkFields&) const = default;
};
// "}[} ~Net~ @" + where + "@}]} |" + speaker + "| : ", shown as
// "[ Net Board Two] Sue : "; the names are cut (the longer first) so that
// the whole header fits on one row of 80 columns.
std::string NetworkHeader(const std::string& where, const std::string& speaker);
bool ParseNetworkHeader(std::string_view line, NetworkFields& fields);
// "^[^@Net " + where + "@^]^ - " + text, shown as "[Net Board Two] - Sue
// waves"; `fields.speaker` holds the text.
std::string NetworkActionLine(const std::string& where, const std::string& text);
bool ParseNetworkActionLine(std::string_view line, NetworkFields& fields);
// A line of the bridge itself to the room ("[Net #gabline] - The link ...").
std::string BridgeNotice(const std::string& channel, const std::string& text);

// A line the sysop says to the whole room from the sysop's view, one line:
// "}[}~Sysop~}]} " + text, shown as "[Sysop] text". It is a label like every
// other shape: any program that may write the door directory can write it,
// and no node gives it more trust than a caller's line.
std::string SysopLine(const std::string& text);
bool ParseSysopLine(std::string_view line, std::string& text);

// The state of a bridge's link, which the bridge keeps on the second line
// of its presence file for the sysop's view and for the callers' W:
//   "|Link:| " state " " since " " waiting " " server " " channel " " count
//   [" " name]... " ^-^ " reason
// state "up" or "down"; since (seconds since 1970) when it came up or went
// down; waiting the local lines that wait for the link; count the names in
// the channel, of which the first few follow; reason why it is down (empty
// while up). Shown as "Link: up 1772548205 0 irc.example.net:6667 #gabline
// 2 alice bob ^-^ ".
struct LinkStateFields {
  bool linked = false;
  int64_t since = 0;
  int waiting = 0;
  std::string server;  // host:port
  std::string channel;
  int name_count = 0;
  std::vector<std::string> names;  // at most kLinkNamesListed of them
  std::string reason;
  bool operator==(const LinkStateFields&) const = default;
};
// The most names the line lists, and the longest a name or reason may be.
inline constexpr size_t kLinkNamesListed = 30;
inline constexpr size_t kLinkNameLength = 32;
inline constexpr size_t kLinkReasonLength = 160;
// Blanks and control characters in the server, the channel and the names
// become "_"; names past kLinkNamesListed are only counted; the reason
// loses its control characters and is cut to kLinkReasonLength.
std::string LinkStateLine(const LinkStateFields& fields);
bool ParseLinkStateLine(std::string_view line, LinkStateFields& fields);

// What a presence file says: its presence line and, for a bridge, the state
// of its link.
struct PresenceFile {
  bool valid = false;  // the first line is a presence line
  PresenceFields presence;
  bool has_link = false;
  LinkStateFields link;
};
// `lines` as a presence file holds them (CR LF or LF, read by the caller).
PresenceFile ParsePresenceFile(const std::vector<std::string>& lines);

// What one message file is, by its first line.
enum class MessageKind {
  kPublic,       // a public message: the header and the typed lines
  kAction,       // an action to everybody (one line)
  kCompanion,    // a companion line
  kPrivate,      // a private message: the header and the typed lines
  kFromNetwork,  // a line some bridge published from a network
  kSysop,        // a line the sysop said to the room (one line)
  kOther,        // a node action or anything else
};

struct MessageParts {
  MessageKind kind = MessageKind::kOther;
  int node = 0;                    // the sending node, where the header names one
  std::string alias;               // the sender's alias, where the header names it
  std::vector<std::string> texts;  // typed lines, or the action's text
};

// What one message file (its lines, CP437) is.
MessageParts ClassifyMessage(const std::vector<std::string>& lines);

}  // namespace gabline
