// Every file operation of the door goes through this interface, so that
// tests can substitute it (fail one call with ENOSPC or EIO) and the rules
// of publishing files are said once. Every call answers with an errno value
// (0 = success) and never throws; callers that must stop the door turn the
// value into a DoorError.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gabline {

// What a name in the file system is.
enum class FileKind {
  kRegular,    // a plain file
  kDirectory,  // a directory
  kLink,       // a symbolic link (seen by LinkStat only; Stat follows it)
  kFifo,       // a named pipe
  kSocket,     // a Unix-domain socket
  kDevice,     // a character or block device
  kOther,      // anything else the system has
};

// A file's permission bits as chmod's octal number (0644: the owner reads
// and writes, group and others read), with the set-id and sticky bits:
// twelve bits, nothing of the file's kind. Made from a number without a
// cast on purpose, so that a mode reads as it is written
// (WriteReplace(path, data, 0660)).
struct FilePermissions {
  constexpr FilePermissions(uint32_t octal = 0) : bits(octal & 07777) {}
  uint32_t bits;
  // Someone besides the owner (its group or others) may read, write or
  // run the file.
  constexpr bool SharedBeyondOwner() const { return (bits & 077) != 0; }
  // The bits as a sysop types them to chmod: "0640".
  std::string Octal() const;
  friend constexpr bool operator==(FilePermissions, FilePermissions) = default;
};

// Who owns a file, as the door asks it.
struct FileOwner {
  int64_t id = 0;             // the owning account's user id
  bool this_account = false;  // the account this process runs as (its effective user)
  bool root = false;          // the superuser
};

struct FileInfo {
  bool exists = false;
  FileKind kind = FileKind::kOther;  // meaningful only when it exists
  int64_t size = 0;
  int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch
  FilePermissions permissions;
  FileOwner owner;  // the owner (of the link itself, from LinkStat)
  uint64_t inode = 0;
  uint64_t links = 0;  // the number of names the file has
  bool Is(FileKind k) const { return exists && kind == k; }
  // A plain file: no directory, device, FIFO or socket.
  bool IsRegular() const { return Is(FileKind::kRegular); }
  bool IsDirectory() const { return Is(FileKind::kDirectory); }
  bool IsLink() const { return Is(FileKind::kLink); }
};

// What ReadNodeFile answers for a name that is no regular file (a FIFO, a
// device, a socket); a symbolic link is ELOOP, a directory EISDIR.
constexpr int kErrNotRegularFile = EINVAL;

// The answer of TestLock about a lock file of another process.
enum class LockState {
  kHeld,     // some process holds a lock on it
  kFree,     // it is there and no process holds it
  kUnknown,  // missing, not a plain file, or the file system cannot tell
};

// What RecoverInPlace did about the copy an in-place write keeps beside a
// file.
enum class InPlaceRecovery {
  kNone,      // no copy, or the file was left as it was (old, new, rewritten)
  kRestored,  // the file was found half rewritten: its old content is back
  kForeign,   // the copy was none of this account's: removed unused
};

// One entry of a directory scan.
struct DirEntry {
  std::string name;
  bool is_file = false;  // a regular file (a link is judged by what it names)
  bool is_dir = false;
  bool is_other = false;  // neither: a FIFO, a device, a socket
  int64_t mtime_ns = 0;
};

// Chooses the entries of a scan by name, before anything else is looked up.
using NameFilter = std::function<bool(std::string_view name)>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Reads the whole file (at most `limit` bytes; more is an EFBIG error).
  virtual int ReadFile(const std::string& path, std::string& out, size_t limit = 16u << 20) = 0;
  // Reads `len` bytes at `offset`; a short file gives fewer bytes.
  virtual int ReadAt(const std::string& path, int64_t offset, size_t len, std::string& out) = 0;
  // Stat of a path (follows links); a missing file is exists = false and 0.
  virtual int Stat(const std::string& path, FileInfo& info) = 0;
  // True when the file can be opened for reading.
  virtual bool CanRead(const std::string& path) = 0;
  // Names (not paths) of the entries of a directory, in no set order.
  virtual int ListDir(const std::string& dir, std::vector<std::string>& names) = 0;
  // Deletes one file.
  virtual int Remove(const std::string& path) = 0;
  // The entries of a directory whose names `keep` accepts, in no set order,
  // with their kind and modification time. Only the accepted entries are
  // looked up, so a scan of a big directory costs one pass over its names;
  // an entry that vanishes during the scan is left out.
  virtual int ScanDir(const std::string& dir, const NameFilter& keep, std::vector<DirEntry>& out);

  // Writes the file complete before it becomes visible under `path`:
  // written under a temporary name in the same directory, synced, and then
  // renamed over `path` (replacing a file that is there). `mode` is the
  // mode the file is created with (the umask applied); while it is written
  // the temporary file is the owner's only (0600). `temp_ext` names the temporary file's
  // extension (a recipient node's number, so its cleanup removes leftovers);
  // the temporary name is "~T" + six random letters or digits + "." +
  // `temp_ext`, which no reader's pattern ("PU*.n", "NOD.n", "nLOC.*")
  // matches.
  virtual int WriteReplace(const std::string& path, std::string_view data,
                           FilePermissions mode = 0644, const std::string& temp_ext = "TMP") = 0;
  // Publishes a new file complete under `path`, never replacing one that is
  // there: EEXIST when the name is taken (the temporary file is removed).
  // `mtime_ns` (when nonzero) is set on the file before it is published.
  // ENOENT when the temporary file vanished before it was published (the
  // recipient's start-up cleanup removed it: the recipient left).
  // `durable` false skips the sync before publishing: the file still
  // appears whole (the link is atomic), it is only not safe from a power
  // cut (a chat line, where a sync per recipient would cost more than the
  // line is worth).
  virtual int PublishNew(const std::string& path, std::string_view data, int64_t mtime_ns,
                         const std::string& temp_ext, bool durable = true) = 0;
  // Writes `data` to a new temporary file in `dir`, stamped `mtime_ns`
  // (when nonzero) and synced when `durable`, named "~T" + six random
  // letters or digits + "." + `temp_ext`, which no reader's pattern matches.
  // Its path goes to `temp`; the file is there to be given its real names
  // with LinkNew, and the caller removes the temporary name afterwards.
  virtual int WriteTempFile(const std::string& dir, std::string_view data, int64_t mtime_ns,
                            const std::string& temp_ext, bool durable, std::string& temp) = 0;
  // Gives the existing file `from` the further name `to` (a hard link: the
  // same file, content and stamp), never replacing a file that is there:
  // EEXIST when `to` is taken, ENOENT when `from` is gone. A file system
  // without hard links answers as link(2) does there (EPERM, EXDEV,
  // EOPNOTSUPP, EMLINK); see LinksRefused.
  virtual int LinkNew(const std::string& from, const std::string& to) = 0;
  // Appends to a file, creating it (0660) when missing: the logs of the
  // shared door directory, never written through a symbolic link (ELOOP).
  virtual int Append(const std::string& path, std::string_view data) = 0;
  // Writes `data` at `offset` of an existing file in place (one record of a
  // file that many nodes share).
  virtual int WriteAt(const std::string& path, int64_t offset, std::string_view data) = 0;
  // Creates or truncates and writes in place, keeping an existing file's
  // inode, owner and mode (used where a rename cannot keep the file as it
  // was). The new content goes over the old in one write, the tail is cut
  // after it; until then a copy of the old content and of the new (mode
  // 0600) waits beside the file as "~B" + its name, for RecoverInPlace.
  virtual int WriteInPlace(const std::string& path, std::string_view data) = 0;
  // After a kill during WriteInPlace: a file found half rewritten (the
  // first part of the new content over the old) gets its old content back
  // (kRestored); a file found old, new or written anew by another program
  // is left as it is. Only a copy this account made is used: a plain file
  // of its own with mode 0600 and one name; any other is removed unused
  // (kForeign). The copy beside it goes either way.
  virtual int RecoverInPlace(const std::string& path, InPlaceRecovery& outcome) = 0;
  // Renames, replacing the target.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // True when replacing `path` by a rename keeps the file as it was: it is
  // missing from a directory this process can write, or it is a regular
  // file with one name (not a symbolic link), owned by this process's user
  // and the group a new file there gets, in a directory this process can
  // write. When false a file is rewritten in place (WriteInPlace).
  virtual bool ReplaceKeepsFile(const std::string& path) {
    (void)path;
    return true;
  }

  // Reads a file the nodes of the door directory make for each other
  // (messages, presence files): never through a symbolic link (ELOOP) and
  // only a regular file (EISDIR, kErrNotRegularFile), at most `limit`
  // bytes (EFBIG). Opening never blocks on a FIFO.
  virtual int ReadNodeFile(const std::string& path, std::string& out, size_t limit) = 0;
  // Stat of the name itself: a symbolic link is kLink with its own owner.
  virtual int LinkStat(const std::string& path, FileInfo& info) = 0;
  // Whether another process holds a lock on the lock file `path` (opened
  // without following a link and without creating it). Never call it on
  // a file this process holds locked: closing any descriptor of a file
  // drops the process's own locks on it.
  virtual LockState TestLock(const std::string& path) = 0;
};

// The machine's files through POSIX calls.
class PosixFileSystem : public FileSystem {
 public:
  int ReadFile(const std::string& path, std::string& out, size_t limit) override;
  int ReadAt(const std::string& path, int64_t offset, size_t len, std::string& out) override;
  int Stat(const std::string& path, FileInfo& info) override;
  bool CanRead(const std::string& path) override;
  int ListDir(const std::string& dir, std::vector<std::string>& names) override;
  int Remove(const std::string& path) override;
  int ScanDir(const std::string& dir, const NameFilter& keep, std::vector<DirEntry>& out) override;
  int WriteReplace(const std::string& path, std::string_view data, FilePermissions mode,
                   const std::string& temp_ext) override;
  int PublishNew(const std::string& path, std::string_view data, int64_t mtime_ns,
                 const std::string& temp_ext, bool durable = true) override;
  int WriteTempFile(const std::string& dir, std::string_view data, int64_t mtime_ns,
                    const std::string& temp_ext, bool durable, std::string& temp) override;
  int LinkNew(const std::string& from, const std::string& to) override;
  int Append(const std::string& path, std::string_view data) override;
  int WriteAt(const std::string& path, int64_t offset, std::string_view data) override;
  int WriteInPlace(const std::string& path, std::string_view data) override;
  int RecoverInPlace(const std::string& path, InPlaceRecovery& outcome) override;
  int Rename(const std::string& from, const std::string& to) override;
  bool ReplaceKeepsFile(const std::string& path) override;
  // Tests only: `hook` is called with the name of each step of the writes
  // a kill must not mix (WriteReplace, PublishNew, WriteInPlace), so that a
  // test can kill the process at exactly that point.
  static void SetStepHook(std::function<void(std::string_view step)> hook);
  int ReadNodeFile(const std::string& path, std::string& out, size_t limit) override;
  int LinkStat(const std::string& path, FileInfo& info) override;
  LockState TestLock(const std::string& path) override;
};

// True when `err` from LinkNew says that the file system gives no second
// names to a file (some network shares and FUSE file systems): the writer
// then publishes a copy per name instead.
bool LinksRefused(int err);

// The copy of the old content an in-place rewrite keeps beside `path`
// until the rewrite is done: "~B" + the file's name, in its directory.
std::string InPlaceCopyPath(const std::string& path);

// The process's real file system.
FileSystem& DefaultFileSystem();

}  // namespace gabline
