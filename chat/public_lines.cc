/*
 * Composes the public message and draws the companion line, then hands both to the delivery
 * functions. Typed text passes through ComposeLines one entry at a time, masked before it is kept.
 * A companion line goes from the file's text through ParseArtFile, DrawArtLine and CompanionLine.
 * The count in an art file is independent of how many texts follow it, so SendArtLine checks the
 * drawn number before it indexes.
 */
#include "chat/public_lines.h"

#include <cctype>
#include <cerrno>
#include <cmath>

#include "chat/chance.h"
#include "chat/chat_io.h"
#include "chat/recent_lines.h"
#include "display/display.h"
#include "nodes/delivery.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/publish_message.h"
#include "nodes/word_mask.h"
#include "session/error_log.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"
#include "sys/sysop_file_links.h"

namespace gabline {
namespace {

// The text line that stands in for a draw of 0.
constexpr long kLineForZero = 3;
// Counts beyond this are garbage; they only make the draw miss.
constexpr double kCountLimit = 1e9;

// Logs a companion line that could not be drawn; the visit goes on.
void LogArtFailure(ChatSession& chat, int code, const std::string& what) {
  AppendErrorLog(chat.door, code, kLocArtFile);
  SysopLog(chat.door, "Companion line not sent: " + what);
}

}  // namespace

void SendPublic(ChatSession& chat) {
  NewLines(chat.door, 1);
  chat.door.input.KeyString.clear();
  std::vector<std::string> lines = ComposeLines(chat, PublicHeader(chat.Node(), chat.Alias));
  DeliverPublic(chat, lines);
}

std::vector<std::string> ComposeLines(ChatSession& chat, const std::string& header) {
  std::vector<std::string> lines{header};
  for (int i = 0; i < kMessageLines; ++i) {
    ChatPrint(chat, ">", 8, false);
    ChatInput(chat, kMessageWidth);
    // Tests the entry as typed, so a line of blanks is kept and only a bare Enter ends the
    // message.
    if (chat.door.input.KeyString.empty()) break;
    lines.push_back(MaskWords(chat.door.input.KeyString, chat.door.sysop.MaskedWords));
  }
  return lines;
}

std::string ArtFileName(int node) { return std::to_string(node) + ".ART"; }

long ArtCount(const std::string& text) {
  size_t i = 0;
  // Reads past the end give '\0', which is no blank, sign or digit, so each scan below stops there
  // without a bounds check of its own.
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  auto digit = [&](size_t k) { return std::isdigit(static_cast<unsigned char>(at(k))) != 0; };
  while (at(i) == ' ' || at(i) == '\t') ++i;
  size_t start = i;
  if (at(i) == '+' || at(i) == '-') ++i;
  size_t digits = 0;
  while (digit(i)) ++i, ++digits;
  if (at(i) == '.') {
    ++i;
    while (digit(i)) ++i, ++digits;
  }
  if (digits == 0) return 0;
  std::string number = text.substr(start, i - start);
  // An exponent counts only when digits follow it.
  char e = at(i);
  // strtod does not know "d" as an exponent mark, so the number is rebuilt with "e": "1d+2"
  // becomes "1e+2" and reads 100.
  if (e == 'e' || e == 'E' || e == 'd' || e == 'D') {
    size_t j = i + 1;
    if (at(j) == '+' || at(j) == '-') ++j;
    if (digit(j)) {
      size_t end = j;
      while (digit(end)) ++end;
      number += 'e' + text.substr(i + 1, end - i - 1);
    }
  }
  double value = std::strtod(number.c_str(), nullptr);
  // Must come before the cast, because converting a double that does not fit a long is undefined.
  // "1e999" becomes infinity here and then 1e9.
  if (!std::isfinite(value) || std::fabs(value) > kCountLimit) {
    value = value < 0 ? -kCountLimit : kCountLimit;
  }
  return static_cast<long>(std::nearbyint(value));
}

bool ParseArtFile(const std::string& data, ArtFile& art) {
  std::vector<std::string> lines = SplitLines(data);
  if (lines.size() < 3) return false;
  art.label = lines[0];
  art.speaker = lines[1];
  art.count = ArtCount(lines[2]);
  art.texts.assign(lines.begin() + 3, lines.end());
  return true;
}

long DrawArtLine(double x, long count) {
  long p = static_cast<long>(std::floor(x * double(count)));
  return p == 0 ? kLineForZero : p;
}

std::string CompanionLine(const ArtFile& art, const std::string& text, const std::string& alias) {
  std::string filled;
  const std::string name = RTrim(alias);
  // One pass over the text, so a "%" inside the alias is not expanded again.
  for (char c : RTrim(text)) {
    if (c == '%') {
      filled += name;
    } else {
      filled += c;
    }
  }
  return CompanionLine(CompanionFields{art.label, art.speaker, filled});
}

bool SendArtLine(ChatSession& chat) {
  const std::string name = ArtFileName(chat.Node());
  const std::string path = FindInDir(*chat.door.io.fs, chat.door.door_dir, name);
  std::string data;
  if (!LinkOwnerTrusted(*chat.door.io.fs, path)) {
    LogArtFailure(chat, DoorCodeFromErrno(EACCES), name + " is a link another account made");
    return false;
  }
  if (int err = chat.door.io.fs->ReadFile(path, data); err != 0) {
    LogArtFailure(chat, DoorCodeFromErrno(err), name + " cannot be read");
    return false;
  }
  ArtFile art;
  if (!ParseArtFile(data, art)) {
    LogArtFailure(chat, kErrInputPastEnd, name + " has fewer than three lines");
    return false;
  }
  chat.chance.SeedFromClock(*chat.door.io.clock);
  long p = DrawArtLine(chat.chance.Random01(), art.count);
  if (p < 1 || p > long(art.texts.size())) {
    LogArtFailure(chat, kErrInputPastEnd, name + " has no text line " + std::to_string(p));
    return false;
  }
  // Unlike DeliverPublic, this delivery leaves no entry in the record of recent lines.
  DeliverLine(chat, CompanionLine(art, art.texts[p - 1], chat.Alias));
  return true;
}

}  // namespace gabline
