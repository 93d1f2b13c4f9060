// The door's small file and directory services: existence and open tests,
// deletion by name or DOS wildcard pattern, and a directory search. They
// never stop the door: every failure is a result code (0 success, 2 not
// found or empty name, 3 path not found, 5 access denied, 18 no more files).
// Names are cut at 79 characters and at a NUL. Patterns follow DOS: base and
// extension split at the last dot, "*" and "?" within each part, case
// ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/file_system.h"

namespace gabline {

// True when `name` (a file name, no directory) matches the DOS `pattern`:
// both split at their last dot into base and extension (a name without a
// dot has an empty extension); "*" matches any run and "?" any one
// character within a part, a trailing "?" also nothing; case is ignored.
// "*.5" matches "PU143005.5" and not "X.15"; "*" matches only names
// without an extension, "*.*" every name.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

class FileServices {
 public:
  explicit FileServices(FileSystem& fs) : fs_(fs) {}

  // -1 when the name is empty or nothing is there, 0 when it exists (a
  // directory counts). An exact name is tried first, then any case (through
  // ResolvePath). The name is used whole up to a NUL (no 79-character cut).
  int FileMissing(const std::string& name);
  // -1 when the file opens for reading, else 0 (also for a directory). The
  // exact name is tried first, then any case; open it through ResolvePath.
  int CanOpen(const std::string& name);
  // Deletes what the name or pattern (wildcards in the last component)
  // matches; status 0 when something was deleted.
  void KillFiles(const std::string& pattern, int& status);
  // Starts a search for normal files matching the pattern (attribute 0;
  // 0x10 adds directories); the directory part is found through
  // ResolvePath. The files come in the order they were written
  // (modification time, then name). Status 0 found, 2 empty name, 3 no such
  // directory, 18 nothing matches.
  void FindFirst(const std::string& pattern, int attribute, int& status);
  // The next file of the search: status 0, or 18 when there are no more.
  void FindNext(int& status);
  // Copies the last found name to the start of `buffer` and sets `length`
  // to its length; a buffer smaller than 12 is left alone and length is -1.
  // (A name longer than the buffer grows it.)
  void FoundFileName(std::string& buffer, int& length);

  // The matching names of a pattern, in the order they were written
  // (modification time, then name); empty on any failure. A FIFO, device or
  // socket under a matching name is listed too, so that the node it is
  // named for can refuse it and take it away (a search leaves it out).
  std::vector<std::string> FindAllByAge(const std::string& pattern);

  FileSystem& fs() { return fs_; }

 private:
  // The names of the normal files (and directories, for attribute 0x10)
  // that match, in the order they were written; a result code.
  // `with_others` keeps FIFOs, devices and sockets too.
  int Search(const std::string& pattern, int attribute, std::vector<std::string>& names,
             bool with_others = false);

  FileSystem& fs_;
  std::vector<std::string> found_;
  size_t next_ = 0;
  std::string last_;
};

// Finds a path the door did not make itself: the text as written, then the
// upper-cased text, then each component matched without regard to case (an
// exact match preferred). Returns the path that exists, or `path` as given
// when nothing matches.
std::string ResolvePath(FileSystem& fs, const std::string& path);

// Finds `name` in `dir`: the exact name, else a case-insensitive match.
// Returns the full path of what exists, or dir + "/" + name.
std::string FindInDir(FileSystem& fs, const std::string& dir, const std::string& name);

}  // namespace gabline
