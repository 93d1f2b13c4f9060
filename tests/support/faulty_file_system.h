// A file system for tests that passes every call on to another one, except
// the chosen call of a chosen operation, which fails with a chosen errno
// (ENOSPC, EIO, EACCES, ...) and does nothing. It shows how the door copes
// with a full disk or a failing device at exactly one point.
#pragma once

#include <array>
#include <cerrno>

#include "sys/file_system.h"

namespace gabline {

// The operations of FileSystem that can be made to fail. A directory scan
// counts as kListDir.
enum class FsOp {
  kReadFile,
  kReadAt,
  kStat,
  kCanRead,
  kListDir,
  kRemove,
  kWriteReplace,
  kPublishNew,
  kAppend,
  kWriteAt,
  kWriteInPlace,
  kRename,
  kWriteTempFile,
  kLinkNew,
  kReadNodeFile,
  kLinkStat,
  kCount,
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // Makes calls of `op` fail with `err`: the `nth` call from now (1 = the
  // next one) and then `times` calls in a row (-1: every call from then on).
  // A failing CanRead answers false.
  void Fail(FsOp op, int err, int nth = 1, int times = 1);
  // Ends every planned failure.
  void Heal();
  // How many calls of `op` were made (failed ones included).
  int Calls(FsOp op) const { return ops_[size_t(op)].calls; }
  // How many calls of `op` were made to fail.
  int Failures(FsOp op) const { return ops_[size_t(op)].failed; }

  int ReadFile(const std::string& path, std::string& out, size_t limit) override;
  int ReadAt(const std::string& path, int64_t offset, size_t len, std::string& out) override;
  int Stat(const std::string& path, FileInfo& info) override;
  bool CanRead(const std::string& path) override;
  int ListDir(const std::string& dir, std::vector<std::string>& names) override;
  int ScanDir(const std::string& dir, const NameFilter& keep, std::vector<DirEntry>& out) override;
  int Remove(const std::string& path) override;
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
  int Rename(const std::string& from, const std::string& to) override;
  bool ReplaceKeepsFile(const std::string& path) override { return inner_.ReplaceKeepsFile(path); }
  int ReadNodeFile(const std::string& path, std::string& out, size_t limit) override;
  int RecoverInPlace(const std::string& path, InPlaceRecovery& outcome) override {
    return inner_.RecoverInPlace(path, outcome);
  }
  int LinkStat(const std::string& path, FileInfo& info) override;
  LockState TestLock(const std::string& path) override { return inner_.TestLock(path); }

 private:
  struct Plan {
    int calls = 0;
    int failed = 0;
    int fail_from = 0;  // call number of the first failure; 0 = none planned
    int times = 0;      // failures left; -1 = no end
    int err = 0;
  };
  // Counts a call of `op`; the errno it must fail with, or 0 to go on.
  int Check(FsOp op);

  FileSystem& inner_;
  std::array<Plan, size_t(FsOp::kCount)> ops_{};
};

}  // namespace gabline
