// Short exclusive locks on small lock files that the nodes of one door
// directory share: fcntl record locks, so they hold between processes and,
// where the server supports them, on a network share. A lock file is never
// renamed or deleted (a deleted and re-created file would let two writers
// lock two different files). A lock is released by Unlock, or when its
// holder's process ends, so a killed node never leaves a lock behind.
#pragma once

#include <cstdint>
#include <string>

#include "sys/clock.h"

namespace gabline {

class FileLocks {
 public:
  virtual ~FileLocks() = default;
  // Opens `path` (creating it when missing) and takes its exclusive lock if
  // nobody holds it, without waiting. 0 with `handle` set when taken;
  // EWOULDBLOCK when another holder has it; another errno when the file
  // cannot be opened or locked (ENOLCK: the file system cannot lock).
  virtual int TryLock(const std::string& path, int& handle) = 0;
  // Releases a lock TryLock took.
  virtual void Unlock(int handle) = 0;
};

// The machine's locks: open file description locks (fcntl F_OFD_SETLK),
// which also keep two holders in one process apart, or plain fcntl locks
// where the kernel lacks them.
class PosixFileLocks : public FileLocks {
 public:
  int TryLock(const std::string& path, int& handle) override;
  void Unlock(int handle) override;
};

// The process's real locks.
FileLocks& DefaultFileLocks();

// How often a waiting writer asks for a lock again.
inline constexpr int64_t kLockRetryMs = 5;

// Takes the lock of `path`, asking again every few milliseconds of `clock`
// until `max_wait_ms` have passed. 0 with `handle` set when taken;
// EWOULDBLOCK when it was still held at the end; any other failure at once.
int LockWithin(FileLocks& locks, Clock& clock, const std::string& path, int64_t max_wait_ms,
               int& handle);

// A lock held for one scope.
class HeldLock {
 public:
  HeldLock(FileLocks& locks, int handle) : locks_(&locks), handle_(handle) {}
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { locks_->Unlock(handle_); }

 private:
  FileLocks* locks_;
  int handle_;
};

}  // namespace gabline
