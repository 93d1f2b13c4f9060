/*
 * Small string helpers that treat only ASCII letters as having case, so CP437 bytes above 127 pass
 * through unchanged.
 */
#include "terminal/text.h"

namespace gabline {
namespace {

std::string TrimOf(std::string_view text, const char* blanks) {
  const size_t begin = text.find_first_not_of(blanks);
  // Text that is empty or all blanks must leave here, because substr would throw on npos.
  if (begin == std::string_view::npos) return "";
  const size_t end = text.find_last_not_of(blanks);
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string Trim(std::string_view text) { return TrimOf(text, " "); }

std::string TrimBlanks(std::string_view text) { return TrimOf(text, " \t"); }

// Keeps the last two digits: 7 gives "07" and 123 gives "23". The value must not be negative.
std::string TwoDigits(int value) {
  return std::string{char('0' + (value / 10) % 10), char('0' + value % 10)};
}

}  // namespace gabline
