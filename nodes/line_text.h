// Small text rules of the lines the nodes write and the chat shows: the
// number-to-text form of a number inside a line, trimming, splitting a file
// into lines, and the test of what a caller typed at a node prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/text.h"

namespace gabline {

// A number as it stands inside a chat line: a blank before a positive
// number or zero, a minus sign before a negative one (5 -> " 5").
std::string NumText(long value);

// `text` without trailing blanks (character 32 only).
std::string RTrim(std::string_view text);

// The lines of a text file: each ends at LF, a CR before the LF is dropped,
// a last line without a line end still counts, and a file that ends with a
// line end has no empty line after it.
std::vector<std::string> SplitLines(std::string_view data);

// The lines joined with CR LF after each, as the chat writes its files.
std::string JoinCrLf(const std::vector<std::string>& lines);

// `text` without control characters (0-31 and 127), so that text from a
// drop file cannot carry escape sequences to other callers' screens.
std::string StripControl(std::string_view text);

// True when `entry` is one or more decimal digits and nothing else: the
// only node entries that may become part of a file name.
bool IsDigitsOnly(std::string_view entry);

// True when `entry` can name a node: decimal digits only and no leading
// zero ("5", "12"; not "05", "", "-1", "5a"). The node's files carry its
// number without leading zeros, so "05" names no node that is present.
bool NamesANode(std::string_view entry);

}  // namespace gabline
