#include "nodes/line_shapes.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "nodes/line_text.h"

namespace gabline {
namespace {

constexpr std::string_view kPresenceStart = "|Node:|";
constexpr std::string_view kPresenceAlias = " ^-^ ";
constexpr std::string_view kPresenceFrom = " @From@ ";

constexpr std::string_view kPublicStart = "}[} ~Node~  @";
constexpr std::string_view kPublicMiddle = "@}]} |";
constexpr std::string_view kPublicEnd = "| : ";

constexpr std::string_view kPrivateStart = "^Private^ Message from ~Node~ @";
constexpr std::string_view kPrivateMiddle = " -@ }";
constexpr std::string_view kPrivateEnd = " :} ";

constexpr std::string_view kActionStart = "^[^@Node ";
constexpr std::string_view kActionMiddle = "@^]^ - ";

constexpr std::string_view kCompanionStart = "}[}@Node ";
constexpr std::string_view kCompanionMiddle = "@}]}- {";
constexpr std::string_view kCompanionEnd = "{:";

constexpr std::string_view kNetworkStart = "}[} ~Net~ @";
constexpr std::string_view kNetworkMiddle = "@}]} |";
constexpr std::string_view kNetworkEnd = "| : ";

constexpr std::string_view kSysopStart = "}[}~Sysop~}]} ";

constexpr std::string_view kLinkStart = "|Link:| ";
constexpr std::string_view kLinkReason = " ^-^ ";

constexpr std::string_view kNetActionStart = "^[^@Net ";
constexpr std::string_view kNetActionMiddle = "@^]^ - ";

// The pieces of a line, one after another.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (std::string_view piece : pieces) line += piece;
  return line;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Takes `prefix` off the front of `text`; false when it is not there.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!StartsWith(text, prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Reads a node number written in the number-to-text form (" 5") at the
// start of `text`; false when there is none.
bool TakeNode(std::string_view& text, int& node) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  size_t digits = 0;
  node = 0;
  while (digits < text.size() && digits < 6 &&
         std::isdigit(static_cast<unsigned char>(text[digits]))) {
    node = node * 10 + (text[digits] - '0');
    ++digits;
  }
  text.remove_prefix(digits);
  return digits > 0;
}

// Takes `end` off the back of `text`, blanks after it not counted: another
// writer may have trimmed the last blank of a line.
bool TakeEnd(std::string_view& text, std::string_view end) {
  auto trimmed = [](std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  std::string_view t = trimmed(text);
  const std::string_view e = trimmed(end);
  if (t.size() < e.size() || t.substr(t.size() - e.size()) != e) return false;
  t.remove_suffix(e.size());
  text = t;
  return true;
}

// "start" + number + "middle" + alias + "end": the number and the alias.
// Where the end is optional, a line without it holds the alias to its end.
bool ParseHeader(std::string_view line, std::string_view start, std::string_view middle,
                 std::string_view end, bool end_optional, HeaderFields& fields) {
  HeaderFields f;
  if (!Take(line, start) || !TakeNode(line, f.node) || !Take(line, middle)) return false;
  if (!TakeEnd(line, end)) {
    if (!end_optional) return false;
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  }
  f.alias = std::string(line);
  fields = std::move(f);
  return true;
}

// "start" + where + "middle" + rest; where ends at the first "middle".
bool ParseNamed(std::string_view line, std::string_view start, std::string_view middle,
                std::string& where, std::string_view& rest) {
  if (!Take(line, start)) return false;
  const size_t at = line.find(middle);
  if (at == std::string_view::npos) return false;
  where = std::string(line.substr(0, at));
  rest = line.substr(at + middle.size());
  return true;
}

// A city as the presence line carries it: no control characters, and no
// " @From@ " that would end the alias early.
std::string PresenceCity(const std::string& city) {
  std::string out = StripControl(city);
  for (size_t at = out.find(kPresenceFrom); at != std::string::npos;
       at = out.find(kPresenceFrom, at)) {
    out.replace(at, kPresenceFrom.size(), " From ");
  }
  return out;
}

// A message under a header: who it names, and the lines typed below it.
MessageParts UnderHeader(MessageKind kind, HeaderFields header,
                         const std::vector<std::string>& lines) {
  MessageParts m;
  m.kind = kind;
  m.node = header.node;
  m.alias = std::move(header.alias);
  m.texts.assign(lines.begin() + 1, lines.end());
  return m;
}

// A word of the link-state line: blanks and control characters as "_" (a
// word ends at a blank), cut to `most` bytes; "-" for an empty one.
std::string LinkWord(std::string_view text, size_t most) {
  std::string word;
  for (char c : text.substr(0, most)) {
    const unsigned char u = static_cast<unsigned char>(c);
    word.push_back(u <= ' ' || u == 127 ? '_' : c);
  }
  return word.empty() ? "-" : word;
}

// The words of `text` split at single blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t blank = text.find(' ', start);
    const size_t end = blank == std::string_view::npos ? text.size() : blank;
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// A number of at most 18 digits; false for anything else.
bool ParseCount(std::string_view word, int64_t& value) {
  if (word.empty() || word.size() > 18) return false;
  value = 0;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string PresenceLine(int node, const std::string& alias, const std::string& city) {
  return Joined(
      {kPresenceStart, NumText(node), kPresenceAlias, alias, kPresenceFrom, PresenceCity(city)});
}

bool ParsePresenceLine(std::string_view line, PresenceFields& fields) {
  const size_t mark = line.find(kPresenceAlias);
  if (mark == std::string_view::npos) return false;
  PresenceFields f;
  std::string_view head = line.substr(0, mark);
  if (Take(head, kPresenceStart) && TakeNode(head, f.node) && !head.empty()) f.node = 0;
  std::string_view rest = line.substr(mark + kPresenceAlias.size());
  const size_t from = rest.rfind(kPresenceFrom);
  if (from != std::string_view::npos) {
    f.alias = std::string(rest.substr(0, from));
    f.city = std::string(rest.substr(from + kPresenceFrom.size()));
  } else {
    // No city (the blank after " @From@" trimmed), or no " @From@" at all:
    // the alias runs to the end of the line.
    std::string_view alias = rest;
    if (!TakeEnd(alias, kPresenceFrom)) alias = rest;
    f.alias = std::string(alias);
  }
  fields = std::move(f);
  return true;
}

std::string PresenceAlias(std::string_view line) {
  PresenceFields fields;
  return ParsePresenceLine(line, fields) ? fields.alias : "";
}

std::string PresenceShown(const std::string& line) {
  // The " @From@" mark without its last blank, which another writer may
  // have trimmed.
  const std::string_view from = kPresenceFrom.substr(0, kPresenceFrom.size() - 1);
  const size_t at = line.rfind(from);
  if (at == std::string::npos) return line;
  if (line.find_first_not_of(' ', at + from.size()) != std::string::npos) return line;
  return line.substr(0, at);
}

std::string PublicHeader(int node, const std::string& alias) {
  return Joined({kPublicStart, NumText(node), kPublicMiddle, alias, kPublicEnd});
}

bool ParsePublicHeader(std::string_view line, HeaderFields& fields) {
  return ParseHeader(line, kPublicStart, kPublicMiddle, kPublicEnd, false, fields);
}

std::string PrivateHeader(int node, const std::string& alias) {
  return Joined({kPrivateStart, NumText(node), kPrivateMiddle, alias, kPrivateEnd});
}

bool ParsePrivateHeader(std::string_view line, HeaderFields& fields) {
  // Its end has been left out by other writers: the alias then runs to the
  // end of the line.
  return ParseHeader(line, kPrivateStart, kPrivateMiddle, kPrivateEnd, true, fields);
}

std::string ActionLine(int node, const std::string& text) {
  return Joined({kActionStart, NumText(node), kActionMiddle, text});
}

bool ParseActionLine(std::string_view line, ActionFields& fields) {
  ActionFields f;
  if (!Take(line, kActionStart) || !TakeNode(line, f.node) || !Take(line, kActionMiddle))
    return false;
  f.text = std::string(line);
  fields = std::move(f);
  return true;
}

std::string CompanionPrefix(const std::string& label, const std::string& speaker) {
  return Joined({kCompanionStart, label, kCompanionMiddle, speaker, kCompanionEnd});
}

std::string CompanionLine(const CompanionFields& fields) {
  return CompanionPrefix(fields.label, fields.speaker) + fields.text;
}

bool ParseCompanionLine(std::string_view line, CompanionFields& fields) {
  CompanionFields f;
  std::string_view rest;
  if (!ParseNamed(line, kCompanionStart, kCompanionMiddle, f.label, rest)) return false;
  const size_t end = rest.find(kCompanionEnd);
  if (end == std::string_view::npos) return false;
  f.speaker = std::string(rest.substr(0, end));
  f.text = std::string(rest.substr(end + kCompanionEnd.size()));
  fields = std::move(f);
  return true;
}

std::string NetworkHeader(const std::string& where, const std::string& speaker) {
  // "[ Net ", "] " and " : " around the two names, on one row of 80: the
  // longer name gives way first.
  constexpr size_t kRoom = 80 - 11;
  std::string board = where, name = speaker;
  while (board.size() + name.size() > kRoom) (board.size() > name.size() ? board : name).pop_back();
  return Joined({kNetworkStart, board, kNetworkMiddle, name, kNetworkEnd});
}

bool ParseNetworkHeader(std::string_view line, NetworkFields& fields) {
  NetworkFields f;
  std::string_view rest;
  if (!ParseNamed(line, kNetworkStart, kNetworkMiddle, f.where, rest)) return false;
  if (!TakeEnd(rest, kNetworkEnd)) return false;
  f.speaker = std::string(rest);
  fields = std::move(f);
  return true;
}

std::string NetworkActionLine(const std::string& where, const std::string& text) {
  return Joined({kNetActionStart, where, kNetActionMiddle, text});
}

bool ParseNetworkActionLine(std::string_view line, NetworkFields& fields) {
  NetworkFields f;
  std::string_view rest;
  if (!ParseNamed(line, kNetActionStart, kNetActionMiddle, f.where, rest)) return false;
  f.speaker = std::string(rest);
  fields = std::move(f);
  return true;
}

std::string BridgeNotice(const std::string& channel, const std::string& text) {
  return NetworkActionLine(channel, text);
}

std::string SysopLine(const std::string& text) { return Joined({kSysopStart, text}); }

bool ParseSysopLine(std::string_view line, std::string& text) {
  if (!Take(line, kSysopStart)) return false;
  text = std::string(line);
  return true;
}

std::string LinkStateLine(const LinkStateFields& f) {
  std::string line = Joined({kLinkStart, f.linked ? "up" : "down"});
  line += " " + std::to_string(std::max<int64_t>(f.since, 0)) + " " +
          std::to_string(std::max(f.waiting, 0)) + " " + LinkWord(f.server, 255) + " " +
          LinkWord(f.channel, 255) + " ";
  const size_t listed = std::min(f.names.size(), kLinkNamesListed);
  line += std::to_string(std::max<size_t>(size_t(std::max(f.name_count, 0)), f.names.size()));
  for (size_t i = 0; i < listed; ++i) line += " " + LinkWord(f.names[i], kLinkNameLength);
  std::string reason = StripControl(f.reason);
  if (reason.size() > kLinkReasonLength) reason.resize(kLinkReasonLength);
  return Joined({line, kLinkReason, reason});
}

bool ParseLinkStateLine(std::string_view line, LinkStateFields& fields) {
  if (!Take(line, kLinkStart)) return false;
  // No word holds a blank, so the first " ^-^ " ends them.
  const size_t mark = line.find(kLinkReason);
  if (mark == std::string_view::npos) return false;
  const std::vector<std::string_view> words = Words(line.substr(0, mark));
  if (words.size() < 6 || (words[0] != "up" && words[0] != "down")) return false;
  LinkStateFields f;
  f.linked = words[0] == "up";
  int64_t waiting = 0, count = 0;
  if (!ParseCount(words[1], f.since) || !ParseCount(words[2], waiting) ||
      !ParseCount(words[5], count) || waiting > 1'000'000'000 || count > 1'000'000'000) {
    return false;
  }
  f.waiting = int(waiting);
  f.server = std::string(words[3]);
  f.channel = std::string(words[4]);
  f.name_count = int(count);
  for (size_t i = 6; i < words.size() && f.names.size() < kLinkNamesListed; ++i) {
    if (words[i].empty()) return false;
    f.names.emplace_back(words[i].substr(0, kLinkNameLength));
  }
  f.reason = std::string(line.substr(mark + kLinkReason.size()));
  if (f.reason.size() > kLinkReasonLength) f.reason.resize(kLinkReasonLength);
  fields = std::move(f);
  return true;
}

PresenceFile ParsePresenceFile(const std::vector<std::string>& lines) {
  PresenceFile file;
  if (lines.empty() || !ParsePresenceLine(lines.front(), file.presence)) return file;
  file.valid = true;
  if (lines.size() > 1) file.has_link = ParseLinkStateLine(lines[1], file.link);
  return file;
}

MessageParts ClassifyMessage(const std::vector<std::string>& lines) {
  MessageParts m;
  if (lines.empty()) return m;
  const std::string& first = lines.front();
  // By their openings alone: a bridge's line or a companion line is never
  // taken for a node's, whatever follows.
  if (StartsWith(first, kNetworkStart) || StartsWith(first, kNetActionStart)) {
    m.kind = MessageKind::kFromNetwork;
    return m;
  }
  if (StartsWith(first, kCompanionStart)) {
    m.kind = MessageKind::kCompanion;
    return m;
  }
  std::string said;
  if (lines.size() == 1 && ParseSysopLine(first, said)) {
    m.kind = MessageKind::kSysop;
    m.texts.push_back(std::move(said));
    return m;
  }
  HeaderFields header;
  if (ParsePublicHeader(first, header)) return UnderHeader(MessageKind::kPublic, header, lines);
  ActionFields action;
  if (lines.size() == 1 && ParseActionLine(first, action)) {
    m.kind = MessageKind::kAction;
    m.node = action.node;
    m.texts.push_back(std::move(action.text));
    return m;
  }
  if (ParsePrivateHeader(first, header)) return UnderHeader(MessageKind::kPrivate, header, lines);
  m.texts = lines;
  return m;
}

}  // namespace gabline
