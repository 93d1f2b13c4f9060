/*
 * Counts file operations and makes planned ones fail before they reach the wrapped file system.
 * Fail stores a plan for one operation, and the overrides here ask Check first: a nonzero answer
 * is returned at once, zero passes the call on to `inner_`. Call numbers run from construction, so
 * a plan made midway through a test is placed relative to the calls already counted.
 */
#include "tests/support/faulty_file_system.h"

namespace gabline {

// A second Fail for the same operation replaces the first plan. `err` must be nonzero, since
// Check's 0 means go on.
void FaultyFileSystem::Fail(FsOp op, int err, int nth, int times) {
  Plan& plan = ops_[size_t(op)];
  // With 4 calls made and `nth` 2, `fail_from` is 6: call 5 passes and call 6 fails. An `nth`
  // below 1 counts as 1.
  plan.fail_from = plan.calls + (nth < 1 ? 1 : nth);
  plan.times = times;
  plan.err = err;
}

// Leaves `calls` and `failed` alone, so totals survive and a later Fail still counts from the
// right call.
void FaultyFileSystem::Heal() {
  for (Plan& plan : ops_) {
    plan.fail_from = 0;
    plan.times = 0;
  }
}

int FaultyFileSystem::Check(FsOp op) {
  Plan& plan = ops_[size_t(op)];
  ++plan.calls;
  // The call is counted before this test, so `fail_from` names the failing call itself. `times` at
  // 0 means the plan is used up.
  if (plan.fail_from == 0 || plan.calls < plan.fail_from || plan.times == 0) return 0;
  // A negative `times` is never counted down, which keeps an endless plan endless.
  if (plan.times > 0) --plan.times;
  ++plan.failed;
  return plan.err;
}

int FaultyFileSystem::ReadFile(const std::string& path, std::string& out, size_t limit) {
  if (int err = Check(FsOp::kReadFile)) return err;
  return inner_.ReadFile(path, out, limit);
}

int FaultyFileSystem::ReadNodeFile(const std::string& path, std::string& out, size_t limit) {
  if (int err = Check(FsOp::kReadNodeFile)) return err;
  return inner_.ReadNodeFile(path, out, limit);
}

int FaultyFileSystem::LinkStat(const std::string& path, FileInfo& info) {
  if (int err = Check(FsOp::kLinkStat)) {
    // Emptied so that a caller reusing `info` cannot take an earlier result for this one.
    info = {};
    return err;
  }
  return inner_.LinkStat(path, info);
}

int FaultyFileSystem::ReadAt(const std::string& path, int64_t offset, size_t len,
                             std::string& out) {
  if (int err = Check(FsOp::kReadAt)) return err;
  return inner_.ReadAt(path, offset, len, out);
}

int FaultyFileSystem::Stat(const std::string& path, FileInfo& info) {
  if (int err = Check(FsOp::kStat)) {
    info = {};
    return err;
  }
  return inner_.Stat(path, info);
}

bool FaultyFileSystem::CanRead(const std::string& path) {
  // The planned errno is lost here, as the bool result has no room for it.
  if (Check(FsOp::kCanRead) != 0) return false;
  return inner_.CanRead(path);
}

int FaultyFileSystem::ListDir(const std::string& dir, std::vector<std::string>& names) {
  if (int err = Check(FsOp::kListDir)) {
    names.clear();
    return err;
  }
  return inner_.ListDir(dir, names);
}

int FaultyFileSystem::ScanDir(const std::string& dir, const NameFilter& keep,
                              std::vector<DirEntry>& out) {
  // Shares its plan and count with ListDir: after Fail with `nth` 2, a ListDir followed by a
  // ScanDir fails in the scan.
  if (int err = Check(FsOp::kListDir)) {
    out.clear();
    return err;
  }
  return inner_.ScanDir(dir, keep, out);
}

int FaultyFileSystem::Remove(const std::string& path) {
  if (int err = Check(FsOp::kRemove)) return err;
  return inner_.Remove(path);
}

int FaultyFileSystem::WriteReplace(const std::string& path, std::string_view data,
                                   FilePermissions mode, const std::string& temp_ext) {
  if (int err = Check(FsOp::kWriteReplace)) return err;
  return inner_.WriteReplace(path, data, mode, temp_ext);
}

int FaultyFileSystem::PublishNew(const std::string& path, std::string_view data, int64_t mtime_ns,
                                 const std::string& temp_ext, bool durable) {
  if (int err = Check(FsOp::kPublishNew)) return err;
  return inner_.PublishNew(path, data, mtime_ns, temp_ext, durable);
}

int FaultyFileSystem::WriteTempFile(const std::string& dir, std::string_view data, int64_t mtime_ns,
                                    const std::string& temp_ext, bool durable, std::string& temp) {
  if (int err = Check(FsOp::kWriteTempFile)) return err;
  return inner_.WriteTempFile(dir, data, mtime_ns, temp_ext, durable, temp);
}

int FaultyFileSystem::LinkNew(const std::string& from, const std::string& to) {
  if (int err = Check(FsOp::kLinkNew)) return err;
  return inner_.LinkNew(from, to);
}

int FaultyFileSystem::Append(const std::string& path, std::string_view data) {
  if (int err = Check(FsOp::kAppend)) return err;
  return inner_.Append(path, data);
}

int FaultyFileSystem::WriteAt(const std::string& path, int64_t offset, std::string_view data) {
  if (int err = Check(FsOp::kWriteAt)) return err;
  return inner_.WriteAt(path, offset, data);
}

int FaultyFileSystem::WriteInPlace(const std::string& path, std::string_view data) {
  if (int err = Check(FsOp::kWriteInPlace)) return err;
  return inner_.WriteInPlace(path, data);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (int err = Check(FsOp::kRename)) return err;
  return inner_.Rename(from, to);
}

}  // namespace gabline
