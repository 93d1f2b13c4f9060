// Change notification of the door directory: a hint that a file may have
// arrived, never the truth. Trusted only on a local file system; the idle
// loops still search now and then (after an overflow and every few
// seconds), and on every pass where the hint is not trusted.
#pragma once

#include <string>

namespace gabline {

class DirWatch {
 public:
  virtual ~DirWatch() = default;
  // Descriptor to poll, or -1 when there is no notification.
  virtual int Fd() const = 0;
  // True when a silent watch really means nothing arrived.
  virtual bool Trusted() const = 0;
  // Reads pending events; true when any (or an overflow) came.
  virtual bool Drain() = 0;
};

// No notification: every pass searches, the timeout paces the loop.
class NoDirWatch : public DirWatch {
 public:
  int Fd() const override { return -1; }
  bool Trusted() const override { return false; }
  bool Drain() override { return false; }
};

// inotify on `dir` (creations and moves into it). Falls back to untrusted
// with no descriptor when inotify cannot be had.
class InotifyDirWatch : public DirWatch {
 public:
  explicit InotifyDirWatch(const std::string& dir);
  ~InotifyDirWatch() override;
  int Fd() const override { return fd_; }
  bool Trusted() const override { return trusted_; }
  bool Drain() override;

 private:
  int fd_ = -1;
  bool trusted_ = false;
};

// True when statfs names `dir`'s file system as a local one whose
// notifications can be trusted.
bool IsTrustedLocalFileSystem(const std::string& dir);

}  // namespace gabline
