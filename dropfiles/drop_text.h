// The text rules shared by the drop-file readers and writers: how a drop
// file splits into lines (and keeps each line's end), trimming, the number
// rule, clock minutes, and how the written lines get the ends the file came
// with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

// A text drop file cut into lines: each line without its end, and the end
// it had ("\r\n", "\n", "\r", or "" for a last line that had none).
struct TextLines {
  std::vector<std::string> lines;
  std::vector<std::string> ends;
};

// Why a drop file's text is refused.
enum class TextProblem { kNone, kBinary, kLineTooLong };

// The longest line a text drop file may have, in bytes.
inline constexpr size_t kMaxDropLine = 1024;
// The largest text drop file read, in bytes.
inline constexpr size_t kMaxDropFile = 64 * 1024;

// Cuts `data` into lines at CR LF, LF or a lone CR. A DOS end-of-file mark
// (Ctrl-Z) ends the text. Bytes a text file never holds (NUL and the other
// control characters but TAB, CR, LF, FF, ESC) give kBinary, a line longer
// than kMaxDropLine gives kLineTooLong; `problem_line` is then the 1-based
// line number.
TextProblem SplitDropText(std::string_view data, TextLines& out, int& problem_line);

// Puts `lines` together for writing back over a file read as `read`: each
// line keeps the end its line had; a line beyond those read takes the end of
// the last line read that had one (CR LF when none had); when the file's last
// line had no end, the last line written has none either.
std::string JoinDropLines(const std::vector<std::string>& lines, const TextLines& read);

// Leading and trailing blanks removed.
std::string Trim(std::string_view text);
// Upper-cased letters a-z.
std::string Upper(std::string text);
// `count` characters from 1-based `start`, as far as the text goes.
std::string Mid(std::string_view text, size_t start, size_t count = std::string::npos);
// The last `count` characters (the whole text when shorter).
std::string Right(std::string_view text, size_t count);

// The number rule: leading blanks skipped, an optional sign, digits with an
// optional decimal point, the first other character ends the number; no
// digits give 0. The value is rounded to the nearest integer (halves to the
// even one) and clamped to lo..hi; `clamped` (when given) says whether it
// did not fit.
int64_t NumberOf(std::string_view text, int64_t lo, int64_t hi, bool* clamped = nullptr);
// The number rule for an int (16-bit) and a long (32-bit) field.
int16_t IntOf(std::string_view text, bool* clamped = nullptr);
int32_t LongOf(std::string_view text, bool* clamped = nullptr);

// Clock minutes of an HH:MM text: the number in its first two characters
// times 60 plus the number in its last two.
int16_t ClockMinutes(std::string_view hhmm);

// Minutes from a logon at clock minute `logon` to clock minute `now`, both
// 0-1439: a logon later in the day than now was yesterday (the call runs
// across midnight), except one at most kClockAheadMinutes ahead, which is a
// BBS clock running a little ahead of this machine's and counts as 0.
inline constexpr int kClockAheadMinutes = 5;
int MinutesSinceLogon(int logon, int now);

// A number as decimal text, and with sign position (a blank before a
// number that is not negative).
std::string NumberText(int64_t value);
std::string SignedNumberText(int64_t value);

}  // namespace gabline
