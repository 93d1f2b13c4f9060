#include "sys/file_services.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "terminal/text.h"

namespace gabline {
namespace {

constexpr size_t kMaxName = 79;
constexpr int kAttrDirectory = 0x10;

// Result codes of the services.
constexpr int kOk = 0;
constexpr int kNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNoMoreFiles = 18;

struct ErrnoCode {
  int err;
  int code;
};
// How the system's failures read as result codes. Anything not listed is a
// failure to get at the file, which the callers treat as access denied.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kNotFound},    {ENOTDIR, kPathNotFound}, {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound}, {EACCES, kAccessDenied},  {EPERM, kAccessDenied},
    {EROFS, kAccessDenied}, {EISDIR, kAccessDenied},  {EBUSY, kAccessDenied},
};

int CodeOf(int err) {
  for (const auto& e : kErrnoCodes) {
    if (e.err == err) return e.code;
  }
  return kAccessDenied;
}

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// A name as the services take it: ended by a NUL, at most 79 characters.
std::string CutName(const std::string& name, size_t limit) {
  size_t end = std::min(name.find('\0'), limit);
  return name.substr(0, std::min(end, name.size()));
}

// One part (base or extension) of a name against one part of a pattern.
// "*" matches any run of characters, "?" any one character; as in DOS,
// where names were padded with blanks, a "?" at the end of the part may
// also match nothing.
bool MatchPart(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pat.size() && (pat[p] == '?' || Fold(pat[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pat.size() && (pat[p] == '*' || pat[p] == '?')) ++p;
  return p == pat.size();
}

void SplitAtLastDot(std::string_view s, std::string_view& base, std::string_view& ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// A pattern split into the directory to search and the last component.
struct SplitPattern {
  std::string dir;  // "." when the pattern names no directory
  std::string last;
};

SplitPattern Split(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  if (slash == std::string::npos) return {".", pattern};
  return {slash == 0 ? "/" : pattern.substr(0, slash), pattern.substr(slash + 1)};
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The directory of a pattern, found through the resolver; a result code
// when it is not there.
int FindDirectory(FileSystem& fs, const std::string& dir, std::string& found) {
  found = ResolvePath(fs, dir);
  FileInfo info;
  int err = fs.Stat(found, info);
  if (err != 0) return CodeOf(err) == kNotFound ? kPathNotFound : CodeOf(err);
  return info.IsDirectory() ? kOk : kPathNotFound;
}

// Among the case-insensitive matches of `want`, the one spelt as written,
// else the upper-case one (the door's own case), else the first by byte order.
const std::string* BestCaseMatch(const std::vector<std::string>& names, std::string_view want) {
  const std::string* best = nullptr;
  std::string upper = Upper(std::string(want));
  for (const auto& name : names) {
    if (!EqualIgnoringCase(name, want)) continue;
    if (name == want) return &name;
    if (best == nullptr || name == upper || (*best != upper && name < *best)) best = &name;
  }
  return best;
}

bool Exists(FileSystem& fs, const std::string& path) {
  FileInfo info;
  return fs.Stat(path, info) == 0 && info.exists;
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pat_base, pat_ext, name_base, name_ext;
  SplitAtLastDot(pattern, pat_base, pat_ext);
  SplitAtLastDot(name, name_base, name_ext);
  return MatchPart(pat_base, name_base) && MatchPart(pat_ext, name_ext);
}

std::string ResolvePath(FileSystem& fs, const std::string& path) {
  if (path.empty() || Exists(fs, path)) return path;
  std::string upper = Upper(path);
  if (upper != path && Exists(fs, upper)) return upper;

  // Component by component: each one as written if it is there, else the
  // best case-insensitive match in the directory found so far.
  bool absolute = path[0] == '/';
  std::string cur = absolute ? "/" : "";
  size_t pos = absolute ? 1 : 0;
  std::vector<std::string> names;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string comp = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (comp.empty()) continue;
    std::string next = Join(cur, comp);
    if (comp != "." && comp != ".." && !Exists(fs, next)) {
      if (fs.ListDir(cur.empty() ? "." : cur, names) != 0) return path;
      const std::string* match = BestCaseMatch(names, comp);
      if (match == nullptr) return path;
      next = Join(cur, *match);
    }
    cur = std::move(next);
  }
  if (!path.empty() && path.back() == '/' && !cur.empty() && cur.back() != '/') cur += '/';
  return cur;
}

std::string FindInDir(FileSystem& fs, const std::string& dir, const std::string& name) {
  std::string exact = Join(dir, name);
  if (name.find('/') != std::string::npos) return ResolvePath(fs, exact);
  if (Exists(fs, exact)) return exact;
  std::vector<std::string> names;
  if (fs.ListDir(dir.empty() ? "." : dir, names) != 0) return exact;
  const std::string* match = BestCaseMatch(names, name);
  return match != nullptr ? Join(dir, *match) : exact;
}

int FileServices::FileMissing(const std::string& name) {
  std::string cut = CutName(name, std::string::npos);
  if (cut.empty()) return -1;
  if (Exists(fs_, cut)) return 0;
  return Exists(fs_, ResolvePath(fs_, cut)) ? 0 : -1;
}

int FileServices::CanOpen(const std::string& name) {
  std::string cut = CutName(name, kMaxName);
  if (cut.empty()) return 0;
  if (fs_.CanRead(cut)) return -1;
  std::string found = ResolvePath(fs_, cut);
  return (found != cut && fs_.CanRead(found)) ? -1 : 0;
}

int FileServices::Search(const std::string& pattern, int attribute, std::vector<std::string>& names,
                         bool with_others) {
  names.clear();
  std::string cut = CutName(pattern, kMaxName);
  if (cut.empty()) return kNotFound;
  SplitPattern split = Split(cut);
  if (split.last.empty()) return kNotFound;
  std::string dir;
  if (int code = FindDirectory(fs_, split.dir, dir); code != kOk) return code;
  std::vector<DirEntry> entries;
  const std::string& last = split.last;
  int err = fs_.ScanDir(
      dir, [&last](std::string_view name) { return DosWildcardMatch(last, name); }, entries);
  if (err != 0) return CodeOf(err) == kNotFound ? kPathNotFound : CodeOf(err);
  bool want_dirs = (attribute & kAttrDirectory) != 0;
  std::erase_if(entries, [want_dirs, with_others](const DirEntry& e) {
    return !(e.is_file || (with_others && e.is_other) || (want_dirs && e.is_dir));
  });
  // The order the files were written: directory order is a hash order on
  // Linux, and names alone wrap at midnight.
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
    return a.mtime_ns != b.mtime_ns ? a.mtime_ns < b.mtime_ns : a.name < b.name;
  });
  names.reserve(entries.size());
  for (auto& e : entries) names.push_back(std::move(e.name));
  return kOk;
}

void FileServices::KillFiles(const std::string& pattern, int& status) {
  std::string cut = CutName(pattern, kMaxName);
  if (cut.empty() || Split(cut).last.empty()) {
    status = kNotFound;
    return;
  }
  // A plain name the door wrote itself is there as written: one call.
  if (!HasWildcard(Split(cut).last)) {
    int err = fs_.Remove(cut);
    if (err == 0) {
      status = kOk;
      return;
    }
    if (err != ENOENT) {
      status = CodeOf(err);
      return;
    }
  }
  std::vector<std::string> names;
  int code = Search(cut, 0, names);
  if (code != kOk) {
    status = code;
    return;
  }
  if (names.empty()) {
    status = kNotFound;
    return;
  }
  std::string dir;
  FindDirectory(fs_, Split(cut).dir, dir);
  int failure = kOk;
  bool deleted = false;
  for (const auto& name : names) {
    int err = fs_.Remove(Join(dir, name));
    if (err == 0) {
      deleted = true;
    } else if (err != ENOENT && failure == kOk) {
      failure = CodeOf(err);  // another node may have deleted it first: no error
    }
  }
  status = deleted ? kOk : (failure != kOk ? failure : kNotFound);
}

void FileServices::FindFirst(const std::string& pattern, int attribute, int& status) {
  found_.clear();
  next_ = 0;
  int code = Search(pattern, attribute, found_);
  if (code != kOk) {
    status = code;
    return;
  }
  FindNext(status);
}

void FileServices::FindNext(int& status) {
  if (next_ >= found_.size()) {
    status = kNoMoreFiles;
    return;
  }
  last_ = found_[next_++];
  status = kOk;
}

void FileServices::FoundFileName(std::string& buffer, int& length) {
  if (buffer.size() < 12) {
    length = -1;
    return;
  }
  // An 8.3 name fits in 12; a longer Linux name is given whole.
  if (last_.size() > buffer.size()) buffer.resize(last_.size());
  buffer.replace(0, last_.size(), last_);
  length = int(last_.size());
}

std::vector<std::string> FileServices::FindAllByAge(const std::string& pattern) {
  std::vector<std::string> names;
  Search(pattern, 0, names, true);
  return names;
}

}  // namespace gabline
