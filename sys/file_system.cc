#include "sys/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace gabline {
namespace {

// The tests' fault points: called between the steps of a write that a
// kill must not mix up.
std::function<void(std::string_view)>& StepHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

void Step(std::string_view step) {
  if (StepHook()) StepHook()(step);
}

// errno after a failed call, never 0 (a failure must not read as success).
int LastError() { return errno != 0 ? errno : EIO; }

int64_t MtimeNs(const struct stat& st) {
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Closes on every way out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports the error a deferred write may give at close.
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : LastError();
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data.remove_prefix(size_t(n));
  }
  return 0;
}

int PwriteAll(int fd, std::string_view data, int64_t offset) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data.remove_prefix(size_t(n));
    offset += n;
  }
  return 0;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "~T" and six random letters or digits: an 8.3 base that begins with a
// character no reader's pattern begins with.
std::string TempBase() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != sizeof bytes) {
    // No entropy yet (early boot): the pid and the clock still differ
    // between nodes, and O_EXCL catches any clash.
    uint64_t seed = uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    seed ^= uint64_t(ts.tv_nsec) + (uint64_t(ts.tv_sec) << 30);
    for (auto& b : bytes) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string base = "~T";
  for (unsigned char b : bytes) base += kChars[b % (sizeof kChars - 1)];
  return base;
}

// Creates a fresh temporary file beside `path` and writes `data` into it,
// synced; `mtime_ns` (when nonzero) becomes its modification time. On
// success `temp` names the file and it is closed; on failure nothing is left.
int WriteTemp(const std::string& path, std::string_view data, mode_t mode,
              const std::string& temp_ext, int64_t mtime_ns, bool durable, bool private_first,
              std::string& temp) {
  std::string dir = DirectoryOf(path);
  std::string ext = temp_ext.empty() ? "TMP" : temp_ext;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = dir + "/" + TempBase() + "." + ext;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return LastError();
  }
  if (fd < 0) return EEXIST;
  Fd file(fd);
  Step("temp created");
  // The mode the file is to have (the umask applied); with
  // `private_first`, while the data is written (a drop file holds the
  // caller's password) it is the owner's only.
  struct stat st;
  int err = 0;
  mode_t final_mode = 0600;
  if (private_first) {
    err = ::fstat(file.get(), &st) == 0 ? 0 : LastError();
    final_mode = st.st_mode & 07777;
    if (err == 0 && final_mode != (final_mode & 0600) &&
        ::fchmod(file.get(), final_mode & 0600) != 0) {
      err = LastError();
    }
  }
  if (err == 0) err = WriteAll(file.get(), data);
  Step("temp written");
  if (err == 0 && durable && ::fsync(file.get()) != 0) err = LastError();
  Step("temp synced");
  if (err == 0 && mtime_ns != 0) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(mtime_ns / 1000000000);
    times[1].tv_nsec = long(mtime_ns % 1000000000);
    if (::futimens(file.get(), times) != 0) err = LastError();
  }
  if (err == 0 && final_mode != (final_mode & 0600) && ::fchmod(file.get(), final_mode) != 0) {
    err = LastError();
  }
  Step("temp moded");
  int close_err = file.Close();
  if (err == 0) err = close_err;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

// Gives `temp` the name `path` only when that name is free.
int LinkNoReplace(const std::string& temp, const std::string& path) {
  if (::link(temp.c_str(), path.c_str()) == 0) return 0;
  int err = LastError();
  // Some file systems have no hard links; a rename that refuses to replace
  // is just as atomic there.
  if (err != EPERM && err != EOPNOTSUPP && err != EMLINK) return err;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  int rename_err = LastError();
  return (rename_err == EINVAL || rename_err == ENOSYS) ? err : rename_err;
}

}  // namespace

namespace {

// Reads an open file whole, at most `limit` bytes.
int ReadOpenFile(int fd, const struct stat& st, std::string& out, size_t limit) {
  if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limit) return EFBIG;
  std::string data;
  if (S_ISREG(st.st_mode)) data.reserve(size_t(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    if (data.size() + size_t(n) > limit) return EFBIG;  // grew while read
    data.append(buf, size_t(n));
  }
  out = std::move(data);
  return 0;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

// The account this process runs as: it never changes while the door runs,
// and a fan-out looks at hundreds of names.
uid_t ThisAccount() {
  static const uid_t euid = ::geteuid();
  return euid;
}

void FillInfo(const struct stat& st, FileInfo& info) {
  info.exists = true;
  info.kind = KindOf(st.st_mode);
  info.size = st.st_size;
  info.mtime_ns = MtimeNs(st);
  info.permissions = FilePermissions(uint32_t(st.st_mode));
  info.owner.id = int64_t(st.st_uid);
  info.owner.this_account = st.st_uid == ThisAccount();
  info.owner.root = st.st_uid == 0;
  info.inode = uint64_t(st.st_ino);
  info.links = uint64_t(st.st_nlink);
}

}  // namespace

std::string FilePermissions::Octal() const {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(bits));
  return text;
}

int PosixFileSystem::ReadFile(const std::string& path, std::string& out, size_t limit) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.ok()) return LastError();
  struct stat st;
  if (::fstat(file.get(), &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ReadOpenFile(file.get(), st, out, limit);
}

int PosixFileSystem::ReadNodeFile(const std::string& path, std::string& out, size_t limit) {
  // O_NOFOLLOW: a link planted under a node file's name would show its
  // target to a caller; O_NONBLOCK: a FIFO must not hang the door.
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  if (!file.ok()) return LastError();
  struct stat st;
  if (::fstat(file.get(), &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return kErrNotRegularFile;
  return ReadOpenFile(file.get(), st, out, limit);
}

int PosixFileSystem::LinkStat(const std::string& path, FileInfo& info) {
  info = {};
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? 0 : LastError();
  }
  FillInfo(st, info);
  return 0;
}

LockState PosixFileSystem::TestLock(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  if (!file.ok()) return LockState::kUnknown;
  struct stat st;
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return LockState::kUnknown;
  // The question a writer's lock would ask: is any part of the file locked
  // by anyone? An open file description lock conflicts with every other
  // process's POSIX lock, and this process holds none on this file.
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_pid = 0;
  if (::fcntl(file.get(), F_OFD_GETLK, &probe) != 0) {
    probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_GETLK, &probe) != 0) return LockState::kUnknown;
  }
  return probe.l_type == F_UNLCK ? LockState::kFree : LockState::kHeld;
}

int PosixFileSystem::ReadAt(const std::string& path, int64_t offset, size_t len, std::string& out) {
  if (offset < 0) return EINVAL;
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.ok()) return LastError();
  std::string data(len, '\0');
  size_t got = 0;
  while (got < len) {
    ssize_t n = ::pread(file.get(), data.data() + got, len - got, offset + int64_t(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    got += size_t(n);
  }
  data.resize(got);
  out = std::move(data);
  return 0;
}

int PosixFileSystem::Stat(const std::string& path, FileInfo& info) {
  info = {};
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A missing file, or a path through a plain file, is simply not there.
    return (errno == ENOENT || errno == ENOTDIR) ? 0 : LastError();
  }
  FillInfo(st, info);
  return 0;
}

bool PosixFileSystem::CanRead(const std::string& path) {
  // O_NONBLOCK so that a FIFO under a file's name cannot hang the door.
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.ok()) return false;
  struct stat st;
  return ::fstat(file.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int PosixFileSystem::ListDir(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return LastError();
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) break;
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  int err = errno;
  ::closedir(d);
  return err;
}

int PosixFileSystem::ScanDir(const std::string& dir, const NameFilter& keep,
                             std::vector<DirEntry>& out) {
  out.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return LastError();
  int dfd = ::dirfd(d);
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) break;
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || !keep(name)) continue;
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;  // gone, or a dangling link
    DirEntry entry;
    entry.name = std::string(name);
    entry.is_file = S_ISREG(st.st_mode);
    entry.is_dir = S_ISDIR(st.st_mode);
    entry.is_other = !entry.is_file && !entry.is_dir;
    entry.mtime_ns = MtimeNs(st);
    out.push_back(std::move(entry));
  }
  int err = errno;
  ::closedir(d);
  return err;
}

int FileSystem::ScanDir(const std::string& dir, const NameFilter& keep,
                        std::vector<DirEntry>& out) {
  out.clear();
  std::vector<std::string> names;
  if (int err = ListDir(dir, names); err != 0) return err;
  for (auto& name : names) {
    if (!keep(name)) continue;
    FileInfo info;
    if (Stat(dir + "/" + name, info) != 0 || !info.exists) continue;
    out.push_back(DirEntry{name, !info.IsDirectory(), info.IsDirectory(), false, info.mtime_ns});
  }
  return 0;
}

int PosixFileSystem::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : LastError();
}

int PosixFileSystem::WriteReplace(const std::string& path, std::string_view data,
                                  FilePermissions mode, const std::string& temp_ext) {
  std::string temp;
  const mode_t bits = mode_t(mode.bits);
  if (int err = WriteTemp(path, data, bits, temp_ext, 0, true, true, temp); err != 0) return err;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = LastError();
    ::unlink(temp.c_str());
    return err;
  }
  Step("renamed");
  return 0;
}

int PosixFileSystem::PublishNew(const std::string& path, std::string_view data, int64_t mtime_ns,
                                const std::string& temp_ext, bool durable) {
  std::string temp;
  // A message is for the door's group from the start: no mode changes on
  // the fan-out's path.
  if (int err = WriteTemp(path, data, 0660, temp_ext, mtime_ns, durable, false, temp); err != 0) {
    return err;
  }
  int err = LinkNoReplace(temp, path);
  // After a link the temporary name is a second name of the published file;
  // after a failure it is the leftover. Either way it goes (it may already
  // be gone: the recipient's cleanup took it, which link reported as ENOENT).
  ::unlink(temp.c_str());
  return err;
}

int PosixFileSystem::WriteTempFile(const std::string& dir, std::string_view data, int64_t mtime_ns,
                                   const std::string& temp_ext, bool durable, std::string& temp) {
  // WriteTemp places the temporary file beside the path it is given. A
  // message is for the door's group from the start, as PublishNew's.
  return WriteTemp(dir + "/~", data, 0660, temp_ext, mtime_ns, durable, false, temp);
}

int PosixFileSystem::LinkNew(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  return LastError();
}

bool LinksRefused(int err) {
  return err == EPERM || err == EXDEV || err == EOPNOTSUPP || err == ENOTSUP || err == EMLINK ||
         err == ENOSYS;
}

int PosixFileSystem::Append(const std::string& path, std::string_view data) {
  // O_NONBLOCK: a FIFO planted under a log's name must not hold the door in
  // the open until somebody reads it; it is refused as no plain file.
  Fd file(::open(path.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0660));
  if (!file.ok()) return LastError();
  struct stat st;
  if (::fstat(file.get(), &st) != 0) return LastError();
  if (!S_ISREG(st.st_mode)) return kErrNotRegularFile;
  int err = WriteAll(file.get(), data);
  int close_err = file.Close();
  return err != 0 ? err : close_err;
}

int PosixFileSystem::WriteAt(const std::string& path, int64_t offset, std::string_view data) {
  if (offset < 0) return EINVAL;
  // O_NONBLOCK: opening a FIFO for writing would wait for a reader.
  Fd file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.ok()) return LastError();
  int err = PwriteAll(file.get(), data, offset);
  int close_err = file.Close();
  return err != 0 ? err : close_err;
}

// The largest file whose old content an in-place write keeps to put back
// (drop files are a few hundred bytes).
constexpr off_t kRestoreLimit = 1 << 20;

namespace {

// The backup's text: a first line with the two lengths, then the old and
// the new content.
std::string BackupText(const std::string& old, std::string_view data) {
  return std::to_string(old.size()) + " " + std::to_string(data.size()) + "\n" + old +
         std::string(data);
}

bool ParseBackup(const std::string& text, std::string& old, std::string& data) {
  size_t eol = text.find('\n');
  if (eol == std::string::npos) return false;
  unsigned long long old_len = 0, new_len = 0;
  if (std::sscanf(text.substr(0, eol).c_str(), "%llu %llu", &old_len, &new_len) != 2) return false;
  if (text.size() - eol - 1 != old_len + new_len) return false;
  old = text.substr(eol + 1, size_t(old_len));
  data = text.substr(eol + 1 + size_t(old_len));
  return true;
}

// True when `now` is a state an in-place rewrite from `old` to `data` can
// be killed in: the first part of the new content over the old, or all of
// it with the old tail not yet cut.
bool IsHalfRewritten(const std::string& now, const std::string& old, const std::string& data) {
  size_t same_as_new = 0;
  while (same_as_new < now.size() && same_as_new < data.size() &&
         now[same_as_new] == data[same_as_new]) {
    ++same_as_new;
  }
  if (now.size() > old.size()) return same_as_new == now.size();  // new beyond the old end
  if (now.size() != old.size()) return false;
  size_t same_tail = 0;  // how much of the end agrees with the old content
  while (same_tail < now.size() &&
         now[now.size() - 1 - same_tail] == old[old.size() - 1 - same_tail]) {
    ++same_tail;
  }
  return now.size() - same_tail <= same_as_new;
}

// A file only this process's account made and can read: a plain file of
// its own, mode 0600, with one name (the in-place write's copy is never
// given a second).
bool IsOwnPrivateFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 &&
         st.st_nlink == 1;
}

int WriteBackup(const std::string& backup, const std::string& text) {
  ::unlink(backup.c_str());  // a leftover the recovery could not use
  Fd file(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.ok()) return LastError();
  // 0600 whatever the umask: the recovery believes no copy of another mode.
  int err = ::fchmod(file.get(), 0600) == 0 ? 0 : LastError();
  if (err == 0) err = WriteAll(file.get(), text);
  if (err == 0 && ::fsync(file.get()) != 0) err = LastError();
  int close_err = file.Close();
  if (err == 0) err = close_err;
  if (err != 0) ::unlink(backup.c_str());
  return err;
}

}  // namespace

int PosixFileSystem::WriteInPlace(const std::string& path, std::string_view data) {
  // Opened for reading too, so that the old content can be put back when
  // the write stops partway; a file this process may write but not read is
  // written without that safety.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  bool can_restore = fd >= 0;
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  Fd file(fd);
  if (!file.ok()) return LastError();
  std::string old;
  struct stat st;
  if (can_restore && ::fstat(file.get(), &st) == 0 && st.st_size <= kRestoreLimit) {
    old.resize(size_t(st.st_size));
    ssize_t n = ::pread(file.get(), old.data(), old.size(), 0);
    can_restore = n == ssize_t(old.size());
  } else {
    can_restore = false;
  }
  // A kill cannot be caught: the old content is kept beside the file until
  // the rewrite is done, for the next start to put back (RecoverInPlace).
  const std::string backup = InPlaceCopyPath(path);
  const bool backed_up = can_restore && WriteBackup(backup, BackupText(old, data)) == 0;
  Step("backup written");
  // Overwrite first and cut the tail afterwards: the blocks being
  // overwritten need no new space, so a full disk fails before the old
  // content is thrown away rather than after. One write keeps the window
  // in which a reader sees a mix as small as the system allows.
  int err = PwriteAll(file.get(), data, 0);
  Step("new content written");
  if (err == 0 && st.st_size > off_t(data.size()) &&
      ::ftruncate(file.get(), off_t(data.size())) != 0) {
    err = LastError();
  }
  Step("tail cut");
  // A longer file needs new blocks, and a full disk fails the write after
  // the first part of the new content went over the old: the old content
  // goes back over the same blocks (no new space), so the reader never
  // finds half of each.
  if (err != 0 && can_restore && PwriteAll(file.get(), old, 0) == 0) {
    (void)::ftruncate(file.get(), off_t(old.size()));
  }
  if (err == 0 && ::fsync(file.get()) != 0) err = LastError();
  Step("synced");
  int close_err = file.Close();
  if (backed_up) ::unlink(backup.c_str());
  Step("backup removed");
  return err != 0 ? err : close_err;
}

int PosixFileSystem::RecoverInPlace(const std::string& path, InPlaceRecovery& outcome) {
  outcome = InPlaceRecovery::kNone;
  const std::string backup = InPlaceCopyPath(path);
  // The copy sits in the BBS's directory, which other accounts may write:
  // only a copy this account made is believed, or a planted one would put
  // any content it likes over the drop file the BBS has just written.
  Fd copy(::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  if (!copy.ok() && errno == ENOENT) return 0;
  struct stat copy_st;
  if (!copy.ok() || ::fstat(copy.get(), &copy_st) != 0 || !IsOwnPrivateFile(copy_st)) {
    outcome = InPlaceRecovery::kForeign;
    ::unlink(backup.c_str());
    return 0;
  }
  std::string text;
  int err = ReadOpenFile(copy.get(), copy_st, text, size_t(2 * kRestoreLimit + 64));
  std::string old, data;
  if (err == 0 && ParseBackup(text, old, data)) {
    Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    std::string now;
    struct stat st;
    if (file.ok() && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size <= 2 * kRestoreLimit &&
        ReadOpenFile(file.get(), st, now, 2 * kRestoreLimit) == 0 && now != old && now != data &&
        IsHalfRewritten(now, old, data)) {
      err = PwriteAll(file.get(), old, 0);
      if (err == 0 && ::ftruncate(file.get(), off_t(old.size())) != 0) err = LastError();
      if (err == 0 && ::fsync(file.get()) != 0) err = LastError();
      if (err != 0) return err;  // the backup stays for the next try
      outcome = InPlaceRecovery::kRestored;
    }
  }
  // Done, or a file the BBS has written anew since: the copy goes.
  ::unlink(backup.c_str());
  return 0;
}

void PosixFileSystem::SetStepHook(std::function<void(std::string_view step)> hook) {
  StepHook() = std::move(hook);
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

bool PosixFileSystem::ReplaceKeepsFile(const std::string& path) {
  std::string dir = DirectoryOf(path);
  struct stat dir_st;
  if (::stat(dir.c_str(), &dir_st) != 0 || ::access(dir.c_str(), W_OK | X_OK) != 0) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  // A renamed-in file belongs to us, with the directory's group where the
  // directory hands its group down, else with ours.
  gid_t new_gid = (dir_st.st_mode & S_ISGID) != 0 ? dir_st.st_gid : ::getegid();
  return st.st_uid == ::geteuid() && st.st_gid == new_gid;
}

std::string InPlaceCopyPath(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return DirectoryOf(path) + "/~B" + base;
}

FileSystem& DefaultFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace gabline
