// Change notification of the door directory: a hint that a file may have
// arrived, never the truth. Trusted only on a local file system; the idle
// loops still search now and then (after an overflow and every few
// seconds), and on every pass where the hint is not trusted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/file_system.h"
#include "sys/wait_handle.h"

namespace gabline {

class DirWatch {
 public:
  virtual ~DirWatch() = default;
  // What to wait on; no handle when there is no notification.
  virtual WaitHandle Handle() const = 0;
  // True when a silent watch really means nothing arrived.
  virtual bool Trusted() const = 0;
  // Reads pending events; true when any (or an overflow) came.
  virtual bool Drain() = 0;
  // Reads pending events without blocking and keeps only what matters to
  // the reader: the names `keep` accepts go to `names`, and `overflow` is
  // set when events were lost (only a search finds what they were). True
  // when any name was kept or an overflow came; events for other names
  // are read and forgotten. A watch that cannot tell names counts every
  // event as an overflow.
  virtual bool DrainMatching(const NameFilter& keep, std::vector<std::string>& names,
                             bool& overflow) {
    (void)keep;
    (void)names;
    if (!Drain()) return false;
    overflow = true;
    return true;
  }
};

// What a watch reports: files that arrive (created, or moved in), which is
// all a node needs; or every change (also removals and files written in
// place), which the sysop's view needs to follow the room.
enum class WatchFor { kArrivals, kEveryChange };

// inotify on `dir`. Falls back to untrusted with no descriptor when inotify
// cannot be had.
class InotifyDirWatch : public DirWatch {
 public:
  explicit InotifyDirWatch(const std::string& dir, WatchFor what = WatchFor::kArrivals);
  ~InotifyDirWatch() override;
  WaitHandle Handle() const override;
  bool Trusted() const override { return trusted_; }
  bool Drain() override;
  bool DrainMatching(const NameFilter& keep, std::vector<std::string>& names,
                     bool& overflow) override;

 private:
  // Reads every pending event, handing each to `seen`; true when any came.
  template <typename Seen>
  bool ReadEvents(const Seen& seen);

  int fd_ = -1;
  bool trusted_ = false;
};

// The door directory's modification time at its last full search, so that
// a periodic safety search can be skipped while nothing was added or
// removed. File systems stamp with a coarse clock: a change in the same
// tick as the stamp that was seen would leave it as it was, so a stamp is
// only trusted when it was already older than the coarsest granularity
// when it was seen.
class DirStamp {
 public:
  // Coarsest timestamp granularity of a trusted file system (some keep
  // whole seconds); a margin beyond it.
  static constexpr int64_t kGranularityNs = 2'000'000'000;

  // Notes the directory's stamp, seen at `seen_ns` (the file clock).
  void Record(const FileInfo& dir, int64_t seen_ns);
  // True when `dir` carries the stamp recorded and that stamp was settled
  // when seen: no search needed.
  bool Unchanged(const FileInfo& dir) const;
  void Forget() { settled_ = false; }

 private:
  bool settled_ = false;
  int64_t mtime_ns_ = 0;
};

// The clock file modification times come from (the real time of day),
// nanoseconds since the epoch.
int64_t FileClockNs();

// True when statfs names `dir`'s file system as a local one whose
// notifications can be trusted.
bool IsTrustedLocalFileSystem(const std::string& dir);

}  // namespace gabline
