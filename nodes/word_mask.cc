#include "nodes/word_mask.h"

#include <cctype>

namespace gabline {
namespace {

bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 128 || std::isalnum(u) != 0;
}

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
  std::string out(text);
  for (const std::string& word : words) {
    if (word.empty()) continue;
    for (size_t at = 0; at < text.size(); ++at) {
      if (!MatchesAt(text, at, word)) continue;
      for (size_t k = at; k < at + word.size(); ++k)
        if (out[k] != ' ') out[k] = '*';
    }
  }
  return out;
}

}  // namespace gabline
