/*
 * Takes received IRC lines apart and holds the name and CTCP rules needed to act on them.
 * ParseIrcLine() eats its input from the front: optional tags, optional prefix, command, then
 * parameters. Names are compared and folded through the same letter mapping, so both agree on
 * which names are equal.
 */
#include "bridge/irc_message.h"

#include <cctype>

namespace gabline {
namespace {

char IrcLower(char c) {
  if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  switch (c) {
    case '[':
      return '{';
    case ']':
      return '}';
    case '\\':
      return '|';
    case '~':
      return '^';
    default:
      return c;
  }
}

}  // namespace

// A missing parameter reads as empty, so callers need not count them. The static string keeps the
// returned reference valid after the call.
const std::string& IrcMessage::Param(size_t i) const {
  static const std::string kNone;
  return i < params.size() ? params[i] : kNone;
}

bool ParseIrcLine(std::string_view line, IrcMessage& msg) {
  // Callers may reuse msg; nothing of the previous line may remain.
  msg = IrcMessage{};
  auto skip_blanks = [&] {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  };
  auto word = [&] {
    size_t end = line.find(' ');
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end == line.npos ? line.size() : end);
    return std::string(w);
  };
  if (!line.empty() && line.front() == '@') {
    word();
    skip_blanks();
  }
  if (!line.empty() && line.front() == ':') {
    line.remove_prefix(1);
    msg.prefix = word();
    skip_blanks();
  }
  msg.command = word();
  for (char& c : msg.command) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (msg.command.empty()) return false;
  for (;;) {
    skip_blanks();
    if (line.empty()) break;
    // A leading colon makes the rest of the line one parameter, blanks included, and it may be
    // empty: "hello  there" keeps both its blanks.
    if (line.front() == ':') {
      msg.params.emplace_back(line.substr(1));
      break;
    }
    msg.params.push_back(word());
  }
  return true;
}

bool SameIrcName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (IrcLower(a[i]) != IrcLower(b[i])) return false;
  return true;
}

std::string IrcFold(std::string_view name) {
  std::string out;
  for (char c : name) out += IrcLower(c);
  return out;
}

bool SplitCtcp(std::string_view text, std::string& command, std::string& rest) {
  if (text.size() < 2 || text.front() != '\1') return false;
  text.remove_prefix(1);
  // The closing \1 is optional, so a request cut short is still recognised.
  if (!text.empty() && text.back() == '\1') text.remove_suffix(1);
  size_t blank = text.find(' ');
  command = std::string(text.substr(0, blank));
  for (char& c : command) c = char(std::toupper(static_cast<unsigned char>(c)));
  rest = blank == text.npos ? std::string() : std::string(text.substr(blank + 1));
  // A blank right after the opening \1 leaves no command and gives false, though both outputs have
  // been written by then.
  return !command.empty();
}

std::string CtcpAction(std::string_view text) { return "\1ACTION " + std::string(text) + "\1"; }

}  // namespace gabline
