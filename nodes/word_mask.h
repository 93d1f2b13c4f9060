// The sysop's masked words (GABLINE.INI's MaskedWords): each shown as stars
// wherever callers' own text reaches other callers - typed lines, action
// targets, chat names - and in text that arrives from elsewhere (a network
// bridge) before it is shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gabline {

// `text` with every whole-word occurrence of one of `words` (case ignored)
// turned into stars, one "*" for each of its characters but blanks, so the
// line keeps its length. Whole words: the characters next to the match are
// no letters or digits ("ass" masks "ass" and "Ass!" but not "class" or
// "assume"). Bytes above 127 (the PC's accented letters) count as letters
// and are compared as they are. Entries may hold blanks ("bad word").
// Words are found as the screen shows them: the colour markup's markers
// and prefixes inside or around a word ("d|a|rn", "~ass~") are passed over,
// stay where they are, and only the word's own characters become stars.
std::string MaskWords(std::string_view text, const std::vector<std::string>& words);

}  // namespace gabline
