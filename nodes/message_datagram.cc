#include "nodes/message_datagram.h"

#include <array>
#include <cstdint>

namespace gabline {
namespace {

constexpr std::string_view kMagic = "GABMSG1 ";
constexpr std::string_view kLineEnd = "\r\n";
// The first line is never longer than this: magic, 5 + 19 digits, kind.
constexpr size_t kMaxFirstLine = 48;
constexpr int64_t kMaxSender = 99999;

struct KindLetter {
  MessageKind kind;
  char letter;
};
constexpr std::array<KindLetter, 7> kKindLetters{{
    {MessageKind::kPublic, 'P'},
    {MessageKind::kPrivate, 'M'},
    {MessageKind::kAction, 'A'},
    {MessageKind::kOther, 'K'},
    {MessageKind::kCompanion, 'C'},
    {MessageKind::kFromNetwork, 'N'},
    {MessageKind::kSysop, 'S'},
}};

char LetterOf(MessageKind kind) {
  for (const KindLetter& k : kKindLetters)
    if (k.kind == kind) return k.letter;
  return 'K';
}

bool KindOf(std::string_view letter, MessageKind& kind) {
  if (letter.size() != 1) return false;
  for (const KindLetter& k : kKindLetters) {
    if (k.letter == letter[0]) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

// A decimal number of 1 to 19 digits without a leading zero, from 0 to
// `max` ("0" itself is zero).
bool ParseNumber(std::string_view text, int64_t max, int64_t& value) {
  if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

// Takes the text up to the next blank (or the end) off the front of `rest`.
std::string_view NextField(std::string_view& rest) {
  const size_t blank = rest.find(' ');
  std::string_view field = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return field;
}

}  // namespace

std::string FormatMessageDatagram(const MessageDatagram& message) {
  std::string out;
  out.reserve(kMaxFirstLine + message.data.size());
  out += kMagic;
  out += std::to_string(message.sender);
  out += ' ';
  out += std::to_string(message.stamp_ns);
  out += ' ';
  out += LetterOf(message.kind);
  out += kLineEnd;
  out += message.data;
  return out;
}

bool ParseMessageDatagram(std::string_view bytes, MessageDatagram& message) {
  if (!bytes.starts_with(kMagic)) return false;
  const size_t end = bytes.substr(0, kMaxFirstLine).find(kLineEnd);
  if (end == std::string_view::npos) return false;
  std::string_view rest = bytes.substr(kMagic.size(), end - kMagic.size());
  int64_t sender = 0, stamp = 0;
  MessageKind kind = MessageKind::kOther;
  if (!ParseNumber(NextField(rest), kMaxSender, sender)) return false;
  if (!ParseNumber(NextField(rest), INT64_MAX, stamp) || stamp == 0) return false;
  // The kind is all that is left: one letter.
  if (!KindOf(rest, kind)) return false;
  const std::string_view data = bytes.substr(end + kLineEnd.size());
  if (data.empty()) return false;
  message = MessageDatagram{int(sender), stamp, kind, std::string(data)};
  return true;
}

}  // namespace gabline
