// The sending side of the chat's lines: the public message (command "E"),
// the line composer it shares with the private message, and the companion
// line drawn from this node's art file.
#pragma once

#include <string>
#include <vector>

#include "chat/chat_state.h"

namespace gabline {

// Command "E": composes a public message and delivers it to every present
// node but this one that has not locked this node out.
void SendPublic(ChatSession& chat);

// The header followed by the lines typed at ">" prompts, up to 18 of 70
// characters; an empty entry ends (and is not kept).
std::vector<std::string> ComposeLines(ChatSession& chat, const std::string& header);

// The art file of a node: the label shown after "Node", the speaker, the
// count of the draw and the text lines.
struct ArtFile {
  std::string label;
  std::string speaker;
  long count = 0;
  std::vector<std::string> texts;
};

// The art file's name for `node` ("5.ART").
std::string ArtFileName(int node);

// Reads the count line as a number the way the door always has: leading
// blanks skipped, the number that begins the text (sign, digits, a
// fraction, an exponent), rounded to the nearest integer (halves to even);
// text that does not begin with a number reads 0.
long ArtCount(const std::string& text);

// Splits an art file's text; false when it has fewer than three lines.
bool ParseArtFile(const std::string& data, ArtFile& art);

// The text line a draw `x` in [0, 1) chooses for count `count`: the
// integer part of x times the count, where 0 stands for line 3.
long DrawArtLine(double x, long count);

// The companion line (nodes/line_shapes.h) of the art file's label and
// speaker: the text without trailing blanks, each "%" replaced by the alias.
std::string CompanionLine(const ArtFile& art, const std::string& text, const std::string& alias);

// Sends one companion line from this node's art file to everybody present
// who has not locked this node out. An art file that cannot be read, or
// whose draw chooses a line it does not hold, sends nothing: the failure
// goes to the error log and the sysop log, and the caller stays. True
// when a line was sent.
bool SendArtLine(ChatSession& chat);

}  // namespace gabline
