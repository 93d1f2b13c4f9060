/*
 * Reads and writes the marked lines that messages between nodes and the IRC side are made of.
 * ClassifyLocalMessage tries the known openings of a message's first line in a fixed order and
 * fills a LocalMessage with the kind and, where the form carries them, the node, alias and texts.
 * NetworkHeader and NetworkActionLine write the forms it recognises as coming from the network, so
 * the two sides must change together. TaggedText and ParseTaggedText are a similar pair for the
 * "<alias@board> text" form.
 */
#include "bridge/bridge_lines.h"

#include <cctype>

namespace gabline {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Reads a node number written in the number-to-text form (" 5") at the
// start of `text`; false when there is none.
bool TakeNode(std::string_view& text, int& node) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Six digits at most keep the number within an int. A seventh stays in `text`, so the caller's
  // check for the mark that follows fails and the line is refused.
  size_t digits = 0;
  node = 0;
  while (digits < text.size() && digits < 6 &&
         std::isdigit(static_cast<unsigned char>(text[digits]))) {
    node = node * 10 + (text[digits] - '0');
    ++digits;
  }
  // What was read is cut off the caller's view, even on failure; the parsers below rely on this to
  // look for their middle mark next.
  text.remove_prefix(digits);
  return digits > 0;
}

// "}[} ~Node~  @ 5@}]} |Bob| : "
bool ParsePublicHeader(std::string_view line, int& node, std::string& alias) {
  constexpr std::string_view kStart = "}[} ~Node~  @";
  constexpr std::string_view kMiddle = "@}]} |";
  if (!StartsWith(line, kStart)) return false;
  line.remove_prefix(kStart.size());
  // The order counts: TakeNode moves `line` past the number before StartsWith looks at it.
  if (!TakeNode(line, node) || !StartsWith(line, kMiddle)) return false;
  line.remove_prefix(kMiddle.size());
  // The alias may hold anything; the header ends in "| : " (its last blank
  // may have been trimmed by another writer).
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  // The size check keeps size() - 3 from wrapping round on a short rest. Matching at the end lets
  // an alias contain "|": "A|B| :" gives "A|B".
  if (line.size() < 3 || line.substr(line.size() - 3) != "| :") return false;
  alias = std::string(line.substr(0, line.size() - 3));
  return true;
}

// "^[^@Node  5@^]^ - text"
bool ParseActionLine(std::string_view line, int& node, std::string& text) {
  constexpr std::string_view kStart = "^[^@Node ";
  constexpr std::string_view kMiddle = "@^]^ - ";
  if (!StartsWith(line, kStart)) return false;
  line.remove_prefix(kStart.size());
  if (!TakeNode(line, node) || !StartsWith(line, kMiddle)) return false;
  text = std::string(line.substr(kMiddle.size()));
  return true;
}

// "^Private^ Message from ~Node~ @ 5 -@ }Bob :} "
bool ParsePrivateHeader(std::string_view line, int& node, std::string& alias) {
  constexpr std::string_view kStart = "^Private^ Message from ~Node~ @";
  constexpr std::string_view kMiddle = " -@ }";
  if (!StartsWith(line, kStart)) return false;
  line.remove_prefix(kStart.size());
  if (!TakeNode(line, node) || !StartsWith(line, kMiddle)) return false;
  line.remove_prefix(kMiddle.size());
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  // Unlike the public header, a missing end mark is accepted: "Bob :}" and "Bob" both give "Bob".
  if (line.size() >= 3 && line.substr(line.size() - 3) == " :}") line.remove_suffix(3);
  alias = std::string(line);
  return true;
}

}  // namespace

LocalMessage ClassifyLocalMessage(const std::vector<std::string>& lines) {
  LocalMessage m;
  if (lines.empty()) return m;
  const std::string& first = lines.front();
  // Looked at first, and only the kind is set; node, alias and texts keep their defaults.
  if (StartsWith(first, "}[} ~Net~ @") || StartsWith(first, "^[^@Net ")) {
    m.kind = LocalKind::kFromNetwork;
    return m;
  }
  if (StartsWith(first, "}[}@Node ")) {
    m.kind = LocalKind::kCompanion;
    return m;
  }
  if (ParsePublicHeader(first, m.node, m.alias)) {
    m.kind = LocalKind::kPublic;
    m.texts.assign(lines.begin() + 1, lines.end());
    return m;
  }
  std::string text;
  // An action is a single line. If more lines follow, the message falls through and is kept whole
  // at the end.
  if (lines.size() == 1 && ParseActionLine(first, m.node, text)) {
    m.kind = LocalKind::kAction;
    m.texts.push_back(std::move(text));
    return m;
  }
  if (ParsePrivateHeader(first, m.node, m.alias)) {
    m.kind = LocalKind::kPrivate;
    m.texts.assign(lines.begin() + 1, lines.end());
    return m;
  }
  // A parser that failed halfway may have left a node number in `m`, as with a public header that
  // lacks its end mark, so everything is reset. The message keeps the default kind and all its
  // lines, the first included.
  m = LocalMessage{};
  m.texts = lines;
  return m;
}

std::string NetworkHeader(const std::string& where, const std::string& speaker) {
  // "[ Net ", "] " and " : " around the two names, on one row of 80: the
  // longer name gives way first.
  constexpr size_t kRoom = 80 - 11;
  // On a tie the speaker loses a character first. With 60 and 20 characters the board shrinks to
  // 49, and the two fill the room of 69.
  std::string board = where, name = speaker;
  while (board.size() + name.size() > kRoom) (board.size() > name.size() ? board : name).pop_back();
  return "}[} ~Net~ @" + board + "@}]} |" + name + "| : ";
}

std::string NetworkActionLine(const std::string& where, const std::string& text) {
  return "^[^@Net " + where + "@^]^ - " + text;
}

// The channel takes the place of the board's name: "^[^@Net #gabline@^]^ - text".
std::string BridgeNotice(const std::string& channel, const std::string& text) {
  return NetworkActionLine(channel, text);
}

std::string TaggedText(std::string_view alias, std::string_view bbs, std::string_view text) {
  std::string out = "<";
  out += alias;
  out += '@';
  out += bbs;
  out += "> ";
  out += text;
  return out;
}

bool ParseTaggedText(std::string_view text, std::string& speaker, std::string& where,
                     std::string& body) {
  // The shortest tag is "<a@b>", five characters.
  if (text.size() < 5 || text.front() != '<') return false;
  const size_t close = text.find("> ");
  // The first "> " ends the tag, so the body may contain more of them. A text that is only a tag,
  // its last blank lost, is accepted when it ends in ">".
  const size_t end = close == text.npos && text.back() == '>' ? text.size() - 1 : close;
  if (end == text.npos) return false;
  std::string_view inside = text.substr(1, end - 1);
  // Split at the last "@", so an alias may contain one: "a@b@Board" gives "a@b" and "Board". Both
  // parts must have at least one character.
  const size_t at = inside.rfind('@');
  if (at == inside.npos || at == 0 || at + 1 == inside.size()) return false;
  // The outputs are written only from here on, so a failed call leaves them untouched.
  speaker = std::string(inside.substr(0, at));
  where = std::string(inside.substr(at + 1));
  // For a bare tag, end + 2 is one past the size, and substr would throw; the body is empty then.
  body = end + 2 <= text.size() ? std::string(text.substr(end + 2)) : std::string();
  return true;
}

}  // namespace gabline
