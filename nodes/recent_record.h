// The record of what was said lately in the door directory, RECENT.DAT,
// from which a caller who joins sees what was said before it came. Every
// sender adds its public lines and actions to it; nothing else (private
// lines, node actions, telegrams, companion lines) goes in.
//
// The file is CR LF text, one entry after another. An entry is a first line
//   <stamp> <node> <count>        for example "1772548205000000001 5 2"
// (the stamp of its message file in nanoseconds since 1970, the sending
// node, the number of lines that follow), then <count> display lines
// exactly as the message file holds them, colour markup included.
//
// Writers take the lock of RECENT.LCK (a file of its own, never renamed or
// deleted) for at most 50 ms and append their entry; once the record holds
// 150 entries the writer keeps only its last 100 by writing a new copy and
// renaming it over the old one (so a busy room rewrites it once in 50
// lines, not on every line). Readers choose the newest entries they want.
// Readers take no lock: an entry is appended in one write and a copy
// replaces the record whole, and a reader skips whatever does not parse.
// Both are node files: never opened through a symbolic link and only as
// plain files (a link or FIFO another account planted under the record's
// name is not read; the next writer puts a record of its own in its place,
// never writing through it). Neither name has a number for its extension,
// so no node's start-up cleanup removes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/clock.h"
#include "sys/file_lock.h"
#include "sys/file_system.h"
#include "sys/status.h"

namespace gabline {

inline constexpr const char* kRecentRecordName = "RECENT.DAT";
inline constexpr const char* kRecentLockName = "RECENT.LCK";
// The entries the record keeps: at least the last kRecentKept, and once it
// holds kRecentTrimAt it is cut back to kRecentKept.
inline constexpr size_t kRecentKept = 100;
inline constexpr size_t kRecentTrimAt = 150;
// How long a writer waits for the lock before it leaves its entry out.
inline constexpr int64_t kRecentLockWaitMs = 50;
// The most display lines one entry holds (a message holds 19).
inline constexpr int kRecentEntryLines = 50;
// A record larger than this is not read (it cannot be one the door wrote).
inline constexpr size_t kRecentReadLimit = 1u << 20;

struct RecentEntry {
  int64_t stamp_ns = 0;  // the message file's stamp
  int node = 0;          // the sending node
  std::vector<std::string> lines;
};

// The entry as the record holds it: its first line and its display lines,
// each ended by CR LF. A CR or LF inside a line becomes a blank; lines past
// kRecentEntryLines are left out.
std::string FormatRecentEntry(const RecentEntry& entry);

struct RecentRecord {
  std::vector<RecentEntry> entries;  // in the order written
  // Lines that belong to no whole entry were skipped, or a line ended
  // without CR LF: the next writer rewrites the record clean.
  bool damaged = false;
  // An entry held more than is shown of one message (nodes/shown_text.h):
  // it was cut.
  bool cut = false;
};

// The entries of a record's text; anything that does not parse is skipped.
// Each entry's lines are those a caller may be shown (nodes/shown_text.h):
// control bytes dropped, lines cut at 512 bytes, at most 19 lines and 8 KB
// of an entry, the rest left out.
RecentRecord ParseRecentRecord(std::string_view data);

// Where the record lives and what it is reached through.
struct RecentPlace {
  FileSystem& fs;
  FileLocks& locks;
  Clock& clock;
  std::string dir;  // the door directory
};

// How an entry went into the record.
enum class RecentWrite {
  kAppended,   // on the end of the record
  kRewritten,  // a new copy (the last entries and this one) replaced it
  kHealed,     // as kRewritten, for a damaged or oversized record: the copy is clean
  kReplaced,   // the name held no record (a link, a FIFO): a new record took it
};

// Adds `entry` to the record under the lock; `done` says how. A failure
// leaves the entry out and names the file and the operation: the lock
// stayed taken for kRecentLockWaitMs (EWOULDBLOCK), or a file could not be
// opened, read or written. `temp_ext` is the extension of the temporary
// copy (the sender's node number, so that its next session's cleanup
// removes a copy a killed writer left). Never throws.
Status AppendRecent(const RecentPlace& place, const RecentEntry& entry, const std::string& temp_ext,
                    RecentWrite& done);

// Reads the record for showing into `record`, without the lock and without
// waiting. A missing record is an empty one; a record that is there but
// cannot be read is a failure naming the file and the operation.
Status ReadRecent(FileSystem& fs, const std::string& dir, RecentRecord& record);

// Which entries a joining caller is shown.
struct RecentChoice {
  int max_entries = 0;     // the last this many
  int64_t now_ns = 0;      // the time of showing
  int64_t max_age_ns = 0;  // said at most this long before now
  int64_t before_ns = 0;   // stamped before this (the caller's arrival)
  // At most this many display lines in all, so that they fit one screen:
  // the oldest entries give way whole (the newest is kept whatever its
  // size). 0: no limit.
  int max_lines = 0;
};

// The entries that `choice` admits, oldest first (by stamp; entries with
// one stamp in the order written), at most max_entries of the newest and
// within max_lines.
std::vector<RecentEntry> ChooseRecent(const std::vector<RecentEntry>& entries,
                                      const RecentChoice& choice);

}  // namespace gabline
