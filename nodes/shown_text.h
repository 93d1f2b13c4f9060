// What a caller is shown of the text other copies (or other programs)
// leave in the door directory: message files, presence files, the entries
// of the record of recent lines. Any account of the door's group can write
// there, so that text is taken as text and nothing more: bytes below 32
// and 127 are dropped before the colour markup is applied (a window title,
// an alternate screen, a DCS string, a lone CR or a NUL never reaches a
// terminal; the line ends are the door's own), a line is cut at 512 bytes,
// and one message is at most 19 lines and 8 KB. CP437's 128-255 stay: they
// are letters and box characters on callers' terminals. These bounds are
// far above anything a caller, an action table, a companion file or a
// telegram writes.
//
// The one rule for every reader: the intake's message files (and the
// message datagrams that go the same way), the record of recent lines and
// the presence lines all call it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_session.h"

namespace gabline {

// The longest line shown, in bytes.
inline constexpr size_t kShownLineBytes = 512;
// The most lines, and bytes of text, shown of one message.
inline constexpr size_t kShownMessageLines = 19;
inline constexpr size_t kShownMessageBytes = 8192;

// One line as it may be shown: without its bytes below 32 and 127, cut at
// kShownLineBytes.
std::string ShownLine(std::string_view raw);

// The lines of one message as they may be shown.
struct ShownLines {
  std::vector<std::string> lines;
  // Something was left out: a line was cut, or lines past the 19 lines or
  // the 8 KB of one message.
  bool cut = false;
};

// The raw bytes of one message (a message file's content): lines end at LF
// (a CR before it is dropped with the other control bytes; a last line
// without a line end still counts), each made a ShownLine, the first 19 of
// them within 8 KB.
ShownLines MessageLines(std::string_view raw);
// The same for a message already cut into lines (an entry of the record of
// recent lines).
ShownLines MessageLines(const std::vector<std::string_view>& raw_lines);

// Tells the sysop, once a session, that text of `what` (a file's name) was
// cut to the bounds of what is shown.
void LogShownTextCut(NodeSession& self, const std::string& what);

}  // namespace gabline
