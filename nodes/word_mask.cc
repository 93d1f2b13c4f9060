#include "nodes/word_mask.h"

#include <cctype>
#include <cstring>

namespace gabline {
namespace {

bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 128 || std::isalnum(u) != 0;
}

// The colour markup's markers and their prefixes: they take no room on the
// screen, so a word reads the same with any of them inside it.
bool IsMarkup(char c) { return c != '\0' && std::strchr("~`@^|{}*%", c) != nullptr; }

bool SameIgnoringCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool MatchesAt(std::string_view text, size_t at, std::string_view word) {
  if (word.size() > text.size() - at) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (!SameIgnoringCase(text[at + k], word[k])) return false;
  const bool starts = at == 0 || !IsWordChar(text[at - 1]);
  const size_t end = at + word.size();
  const bool ends = end == text.size() || !IsWordChar(text[end]);
  return starts && ends;
}

}  // namespace

std::string MaskWords(std::string_view text, const std::vector<std::string>& words) {
  // What the screen shows: the text without its markup, and where each
  // character shown stands in the text.
  std::string shown;
  std::vector<size_t> place;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsMarkup(text[i])) continue;
    shown.push_back(text[i]);
    place.push_back(i);
  }
  std::string out(text);
  for (const std::string& entry : words) {
    std::string word;
    for (char c : entry)
      if (!IsMarkup(c)) word.push_back(c);
    if (word.empty()) continue;
    for (size_t at = 0; at < shown.size(); ++at) {
      if (!MatchesAt(shown, at, word)) continue;
      for (size_t k = at; k < at + word.size(); ++k)
        if (shown[k] != ' ') out[place[k]] = '*';
    }
  }
  return out;
}

}  // namespace gabline
