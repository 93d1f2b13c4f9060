/*
 * Turns recent entries into CR LF text and back, and keeps that text in a file shared between
 * nodes. Parsing never fails as a whole: it gathers the entries it can use and sets flags that
 * AppendRecent reads to choose between a plain append and a rewritten copy. AppendRecent holds the
 * lock from before its read until it returns, while ReadRecent takes none and only reports.
 * ChooseRecent works on entries already parsed and touches no file.
 */
#include "nodes/recent_record.h"

#include <algorithm>
#include <cerrno>

#include "nodes/shown_text.h"
#include "sys/file_services.h"

namespace gabline {
namespace {

// Parses a run of decimal digits into `value`; false for anything else or
// a value above `max`.
bool ParseNumber(std::string_view text, int64_t max, int64_t& value) {
  // INT64_MAX has 19 digits, so longer text is refused at once, leading zeros included.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // Tested before multiplying, so `value` can neither overflow nor pass `max`. With max 50, "51"
    // stops at its second digit: 5 > (50 - 1) / 10 = 4.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// An entry's first line: stamp, node and line count, one blank apart.
bool ParseEntryHeader(std::string_view line, RecentEntry& entry, int& count) {
  // Only the first two blanks split the line; a doubled or further blank lands in a number's text,
  // which ParseNumber refuses.
  const size_t a = line.find(' ');
  if (a == std::string_view::npos) return false;
  const size_t b = line.find(' ', a + 1);
  if (b == std::string_view::npos) return false;
  int64_t stamp = 0, node = 0, lines = 0;
  if (!ParseNumber(line.substr(0, a), INT64_MAX, stamp) ||
      !ParseNumber(line.substr(a + 1, b - a - 1), 99999, node) ||
      !ParseNumber(line.substr(b + 1), kRecentEntryLines, lines) || lines == 0) {
    return false;
  }
  entry.stamp_ns = stamp;
  entry.node = int(node);
  count = int(lines);
  return true;
}

// The record's lines; `damaged` when one ends without CR LF.
std::vector<std::string_view> RecordLines(std::string_view data, bool& damaged) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t lf = data.find('\n', pos);
    if (lf == std::string_view::npos) {
      damaged = true;  // a write cut short: the fragment is no line
      break;
    }
    std::string_view line = data.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    } else {
      // The line is still used, so its entry survives; the flag only makes the next writer rewrite
      // the record.
      damaged = true;
    }
    lines.push_back(line);
    pos = lf + 1;
  }
  return lines;
}

}  // namespace

std::string FormatRecentEntry(const RecentEntry& entry) {
  const size_t count = std::min(entry.lines.size(), size_t(kRecentEntryLines));
  std::string out = std::to_string(entry.stamp_ns) + " " + std::to_string(entry.node) + " " +
                    std::to_string(count) + "\r\n";
  for (size_t i = 0; i < count; ++i) {
    std::string line = entry.lines[i];
    for (char& c : line) {
      // A line break left inside would add a line the count doesn't cover, and the parser would
      // lose its place.
      if (c == '\r' || c == '\n') c = ' ';
    }
    out += line;
    out += "\r\n";
  }
  return out;
}

RecentRecord ParseRecentRecord(std::string_view data) {
  RecentRecord record;
  const std::vector<std::string_view> lines = RecordLines(data, record.damaged);
  size_t i = 0;
  while (i < lines.size()) {
    RecentEntry entry;
    int count = 0;
    if (!ParseEntryHeader(lines[i], entry, count)) {
      record.damaged = true;
      ++i;  // not an entry's first line: look for the next one
      continue;
    }
    // `i` is below the size, so the subtraction can't wrap. With 10 lines and a first line at
    // index 8 announcing 2, only 1 follows: the entry is dropped, those before it stay.
    if (lines.size() - i - 1 < size_t(count)) {
      record.damaged = true;  // the record ends inside the entry
      break;
    }
    ShownLines shown = MessageLines(std::vector<std::string_view>(
        lines.begin() + long(i) + 1, lines.begin() + long(i) + 1 + count));
    record.cut = record.cut || shown.cut;
    entry.lines = std::move(shown.lines);
    record.entries.push_back(std::move(entry));
    // Steps by the announced count, not by the lines kept, so an entry that was cut doesn't shift
    // the next one's start.
    i += size_t(count) + 1;
  }
  return record;
}

Status AppendRecent(const RecentPlace& place, const RecentEntry& entry, const std::string& temp_ext,
                    RecentWrite& done) {
  const std::string lock_path = FindInDir(place.fs, place.dir, kRecentLockName);
  int handle = -1;
  if (int err = LockWithin(place.locks, place.clock, lock_path, kRecentLockWaitMs, handle);
      err != 0) {
    if (err == EWOULDBLOCK) {
      return Status::Failure(
          lock_path + " stayed locked for " + std::to_string(kRecentLockWaitMs) + " ms", err);
    }
    return Status::FromErrno(err, "cannot lock " + lock_path);
  }
  HeldLock held(place.locks, handle);

  const std::string path = FindInDir(place.fs, place.dir, kRecentRecordName);
  RecentRecord record;
  bool rewrite = false;
  bool foreign = false;
  std::string data;
  const int err = place.fs.ReadNodeFile(path, data, kRecentReadLimit);
  if (err == 0) {
    record = ParseRecentRecord(data);
    rewrite = record.damaged || record.entries.size() >= kRecentTrimAt;
  } else if (err == EFBIG) {
    // No entries were parsed, so the new copy holds this entry alone.
    rewrite = record.damaged = true;  // started afresh
  } else if (err == ELOOP || err == kErrNotRegularFile) {
    // Not a record of ours (a link, a FIFO, a device): never read or
    // written through; a new record takes the name.
    rewrite = foreign = true;
  } else if (err == EISDIR) {
    return Status::FromErrno(EINVAL, path + " is not a plain file");
  } else if (err != ENOENT) {
    return Status::FromErrno(err, "cannot read " + path);
  }

  if (!rewrite) {
    if (int err = place.fs.Append(path, FormatRecentEntry(entry)); err != 0) {
      return Status::FromErrno(err, "cannot append to " + path);
    }
    done = RecentWrite::kAppended;
    return Status();
  }
  // One place is left for the new entry: of 150 entries, indexes 51 to 149 are copied, and the new
  // one makes 100. A damaged record with 3 entries keeps all 3.
  const size_t keep = std::min(record.entries.size(), kRecentKept - 1);
  std::string copy;
  for (size_t i = record.entries.size() - keep; i < record.entries.size(); ++i) {
    copy += FormatRecentEntry(record.entries[i]);
  }
  copy += FormatRecentEntry(entry);
  if (int err = place.fs.WriteReplace(path, copy, 0660, temp_ext); err != 0) {
    return Status::FromErrno(err, "cannot replace " + path);
  }
  // A record both damaged and full counts as healed.
  done = foreign          ? RecentWrite::kReplaced
         : record.damaged ? RecentWrite::kHealed
                          : RecentWrite::kRewritten;
  return Status();
}

Status ReadRecent(FileSystem& fs, const std::string& dir, RecentRecord& record) {
  // Cleared first, so a missing record or a failure leaves no earlier entries behind.
  record = RecentRecord{};
  const std::string path = FindInDir(fs, dir, kRecentRecordName);
  // Never through a link another account planted, never waiting on a pipe.
  std::string data;
  const int err = fs.ReadNodeFile(path, data, kRecentReadLimit);
  if (err == ENOENT) return Status();
  if (err == ELOOP) return Status::Failure(path + " is a symbolic link: not read", err);
  if (err == kErrNotRegularFile || err == EISDIR)
    return Status::FromErrno(EINVAL, path + " is not a plain file");
  if (err != 0) return Status::FromErrno(err, "cannot read " + path);
  record = ParseRecentRecord(data);
  return Status();
}

std::vector<RecentEntry> ChooseRecent(const std::vector<RecentEntry>& entries,
                                      const RecentChoice& choice) {
  std::vector<RecentEntry> chosen;
  if (choice.max_entries <= 0 || choice.max_age_ns <= 0) return chosen;
  // Both limits apply: with now 1000, age 300 and before 900, stamps 700 to 899 pass.
  const int64_t oldest = choice.now_ns - choice.max_age_ns;
  for (const RecentEntry& e : entries) {
    if (e.stamp_ns < choice.before_ns && e.stamp_ns >= oldest) chosen.push_back(e);
  }
  // Writers append in the order they get the lock, which need not be the order of their stamps.
  std::stable_sort(chosen.begin(), chosen.end(), [](const RecentEntry& a, const RecentEntry& b) {
    return a.stamp_ns < b.stamp_ns;
  });
  if (chosen.size() > size_t(choice.max_entries)) {
    chosen.erase(chosen.begin(), chosen.end() - choice.max_entries);
  }
  if (choice.max_lines > 0) {
    // Walks back from the newest and stops at the first entry that doesn't fit, so no gap arises.
    // With entries of 3, 4 and 5 lines and a limit of 9, the last two stay; a newest entry of 12
    // lines would stay alone.
    size_t first = chosen.size(), lines = 0;
    while (first > 0 && (first == chosen.size() ||
                         lines + chosen[first - 1].lines.size() <= size_t(choice.max_lines))) {
      lines += chosen[--first].lines.size();
    }
    chosen.erase(chosen.begin(), chosen.begin() + long(first));
  }
  return chosen;
}

}  // namespace gabline
