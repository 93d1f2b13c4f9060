/*
 * Turns the bytes of a drop file into lines and numbers, and turns changed lines back into bytes.
 * SplitDropText fills two parallel vectors, one end for each line, and JoinDropLines later takes
 * just the ends from them, since the text of the lines comes from its caller. IntOf, LongOf and
 * ClockMinutes all parse through NumberOf, so a change to its rules reaches every one of them.
 * Nothing here keeps state between calls.
 */
#include "dropfiles/drop_text.h"

#include <algorithm>

namespace gabline {

namespace {

bool IsForbiddenControl(unsigned char c) {
  if (c >= 0x20) return false;
  return c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1b;
}

}  // namespace

TextProblem SplitDropText(std::string_view data, TextLines& out, int& problem_line) {
  out = TextLines{};
  problem_line = 0;
  // Everything from a Ctrl-Z on is the DOS end-of-file padding.
  size_t eof = data.find('\x1a');
  if (eof != std::string_view::npos) {
    // Only more Ctrl-Z, CR or LF may follow the mark: "a", Ctrl-Z, CR LF gives the one line "a",
    // while a letter after the mark makes the file binary.
    for (size_t i = eof; i < data.size(); ++i)
      if (data[i] != '\x1a' && data[i] != '\r' && data[i] != '\n') {
        problem_line = int(std::count(data.begin(), data.begin() + i, '\n')) + 1;
        return TextProblem::kBinary;
      }
    data = data.substr(0, eof);
  }
  size_t pos = 0;
  // An end at the very end of the data opens no further line, so "a\n" is one line and empty data
  // gives none.
  while (pos < data.size()) {
    size_t end = pos;
    while (end < data.size() && data[end] != '\r' && data[end] != '\n') {
      if (IsForbiddenControl(static_cast<unsigned char>(data[end]))) {
        // The current line is not stored yet, hence the plus one; the lines before it stay in
        // `out` even when the text is refused.
        problem_line = int(out.lines.size()) + 1;
        return TextProblem::kBinary;
      }
      ++end;
    }
    if (end - pos > kMaxDropLine) {
      problem_line = int(out.lines.size()) + 1;
      return TextProblem::kLineTooLong;
    }
    out.lines.emplace_back(data.substr(pos, end - pos));
    size_t next = end;
    if (next < data.size() && data[next] == '\r') ++next;
    // CR LF is taken as one end, but "\r\r\n" is two: a lone CR, then an empty line ending in CR
    // LF.
    if (next < data.size() && data[next] == '\n' && (next == end || data[end] == '\r')) ++next;
    out.ends.emplace_back(data.substr(end, next - end));
    pos = next;
  }
  return TextProblem::kNone;
}

std::string JoinDropLines(const std::vector<std::string>& lines, const TextLines& read) {
  std::string added = "\r\n";
  for (const std::string& end : read.ends)
    if (!end.empty()) added = end;
  // A file read as empty has no ends at all, so it does not count as open and every line written
  // to it gets CR LF.
  const bool last_open = !read.ends.empty() && read.ends.back().empty();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    const bool last = i + 1 == lines.size();
    if (last && last_open) break;
    // A line that was last and had no end needs one once others follow it, or the two would run
    // together.
    if (i < read.ends.size() && !read.ends[i].empty())
      out += read.ends[i];
    else
      out += added;
  }
  return out;
}

std::string Trim(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string Mid(std::string_view text, size_t start, size_t count) {
  // A start of 0 would wrap in the subtraction below, and a start past the text would make substr
  // throw.
  if (start < 1 || start > text.size()) return "";
  return std::string(text.substr(start - 1, count));
}

std::string Right(std::string_view text, size_t count) {
  return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

int64_t NumberOf(std::string_view text, int64_t lo, int64_t hi, bool* clamped) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Whole part, saturating far beyond any field so that huge texts stay
  // huge; the fraction only decides the rounding.
  constexpr int64_t kHuge = int64_t(1) << 60;
  int64_t whole = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Checked before multiplying: at kHuge a further digit would overflow.
    whole = whole >= kHuge / 10 ? kHuge : std::min(kHuge, whole * 10 + (text[i] - '0'));
    ++i;
  }
  int round = -2;  // -1 below a half, 0 a half, 1 above; -2 no fraction
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      int first = text[i++] - '0';
      bool more = false;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') more |= text[i++] != '0';
      // Later digits matter only when the first is 5: "2.5" is an exact half, "2.501" lies above
      // it and "2.49" below.
      round = first > 5 || (first == 5 && more) ? 1 : first == 5 ? 0 : -1;
    }
  }
  // Rounding works on the magnitude before the sign is applied, so "-2.5" gives -2 and "-3.5"
  // gives -4.
  if (round == 1 || (round == 0 && whole % 2 == 1)) whole = std::min(kHuge, whole + 1);
  int64_t value = negative ? -whole : whole;
  bool out_of_range = value < lo || value > hi;
  if (clamped != nullptr) *clamped = out_of_range;
  return std::clamp(value, lo, hi);
}

int16_t IntOf(std::string_view text, bool* clamped) {
  return int16_t(NumberOf(text, INT16_MIN, INT16_MAX, clamped));
}

int32_t LongOf(std::string_view text, bool* clamped) {
  return int32_t(NumberOf(text, INT32_MIN, INT32_MAX, clamped));
}

int16_t ClockMinutes(std::string_view hhmm) {
  // "14:35" gives 14 * 60 + 35 = 875, and "9:05" gives 545 because the colon ends the first
  // number. The limits of 100 keep the result within 6100 either way, which fits 16 bits.
  int64_t minutes = NumberOf(Mid(hhmm, 1, 2), -100, 100) * 60 + NumberOf(Right(hhmm, 2), -100, 100);
  return int16_t(minutes);
}

int MinutesSinceLogon(int logon, int now) {
  constexpr int kMinutesPerDay = 24 * 60;
  const int elapsed = now - logon;
  if (elapsed >= 0) return elapsed;
  if (elapsed >= -kClockAheadMinutes) return 0;
  // Logon at 1430 and now at 10 differ by -1420, which becomes 20 minutes; a logon 6 minutes ahead
  // already counts as yesterday and gives 1434.
  return elapsed + kMinutesPerDay;
}

std::string NumberText(int64_t value) { return std::to_string(value); }

std::string SignedNumberText(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace gabline
