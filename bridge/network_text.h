// Text between the IRC network and the door's callers. What comes from the
// network is made harmless before any caller sees it: no control bytes,
// escape sequences or IRC colour codes, UTF-8 (or Latin-1 from old
// clients) turned into the callers' code page 437, names stripped of the
// markup characters that would colour the header they stand in, long lines
// wrapped as a caller's message is. What goes out is turned into UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

// The longest name (nick, alias, BBS name) put into a header.
inline constexpr size_t kNetworkNameWidth = 40;

// Network text (UTF-8; a byte that starts no UTF-8 character is taken as
// Latin-1) as CP437 for
// the callers: IRC formatting codes, escape sequences and every control
// character removed (a tab becomes a blank); a character the code page
// lacks becomes "?".
std::string NetworkTextToCp437(std::string_view text);

// A name for a header: the markup characters replaced (| by !, ^ by ',
// { by (, } by ), ` by ', ~ by -, @ by &), blanks at the ends trimmed,
// cut to kNetworkNameWidth; "?" when nothing is left. `name` is CP437.
std::string SafeHeaderName(std::string_view name);

// Cuts a line into lines of at most `width` characters, at a blank where
// one is near; at most `max_lines` (the rest is dropped). An empty line
// gives one empty line.
std::vector<std::string> WrapText(std::string_view text, size_t width, size_t max_lines);

// A local line (CP437) as UTF-8 for the network; control characters left
// out.
std::string Cp437ToNetworkText(std::string_view text);

// A setting the sysop wrote (a board's name) as UTF-8 for the network:
// kept when it is valid UTF-8 already, else read as CP437; control
// characters left out.
std::string SettingToNetworkText(std::string_view text);

// Cuts UTF-8 text into pieces of at most `max_bytes`, never inside a
// character.
std::vector<std::string> SplitUtf8(std::string_view text, size_t max_bytes);

// The network text for a local line: "<" + alias + "@" + bbs + "> " + text,
// the form in which the bridges name the caller and the board.
std::string TaggedText(std::string_view alias, std::string_view bbs, std::string_view text);

// A text in the tagged form, taken apart; false for any other text (a plain
// IRC user's).
bool ParseTaggedText(std::string_view text, std::string& speaker, std::string& where,
                     std::string& body);

}  // namespace gabline
