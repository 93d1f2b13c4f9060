// The shapes of the lines the bridge reads and writes. Locally: the message
// files the nodes send it (a public message, an action, a companion line, a
// private message, a node action) and the lines it publishes for the nodes
// (under a "Net" header, never a node's, so a nick cannot pose as a local
// node). On the network: one text per local line that names the caller and
// the BBS, "<Bob@Board One> hello".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gabline {

enum class LocalKind {
  kPublic,       // "E": lines forwarded
  kAction,       // "A": forwarded as a CTCP ACTION
  kCompanion,    // the idle chance's line: not forwarded
  kPrivate,      // "P" to the bridge: answered with the channel's names
  kFromNetwork,  // a line some bridge published from a network: never sent back
  kOther,        // a node action ("K") or anything else: dropped and logged
};

struct LocalMessage {
  LocalKind kind = LocalKind::kOther;
  int node = 0;                    // the sending node, where the header names one
  std::string alias;               // the sender's alias, where the header names it
  std::vector<std::string> texts;  // typed lines, or the action's text
};

// What one message file (its lines, CP437) is.
LocalMessage ClassifyLocalMessage(const std::vector<std::string>& lines);

// The header of a line from the network: "}[} ~Net~ @" + where + "@}]} |" +
// speaker + "| : ", shown as "[ Net Board Two] Sue : ". Both names must be
// safe already (SafeHeaderName); they are cut (the longer first) so that the
// whole header fits on one row of 80 columns.
std::string NetworkHeader(const std::string& where, const std::string& speaker);
// The first line of an action from the network: "^[^@Net " + where +
// "@^]^ - " + text, shown as "[Net Board Two] - Sue waves".
std::string NetworkActionLine(const std::string& where, const std::string& text);
// A line of the bridge itself to the room ("[Net #gabline] - The link ...").
std::string BridgeNotice(const std::string& channel, const std::string& text);

// The network text for a local line: "<" + alias + "@" + bbs + "> " + text.
std::string TaggedText(std::string_view alias, std::string_view bbs, std::string_view text);

// A text in the tagged form, taken apart; false for any other text (a plain
// IRC user's).
bool ParseTaggedText(std::string_view text, std::string& speaker, std::string& where,
                     std::string& body);

}  // namespace gabline
