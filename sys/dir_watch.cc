#include "sys/dir_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "sys/descriptor_handle.h"

namespace gabline {
namespace {

// File systems whose notifications report every change a node can make:
// local disks and memory file systems. Network and user-space file systems
// (NFS, CIFS, FUSE, ...) accept a watch but miss other machines' writes.
constexpr uint32_t kTrustedMagic[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x794C7630,  // overlay
    0xF2F52010,  // f2fs
    0x2FC12FC1,  // zfs
};

}  // namespace

void DirStamp::Record(const FileInfo& dir, int64_t seen_ns) {
  mtime_ns_ = dir.mtime_ns;
  settled_ = dir.exists && seen_ns - dir.mtime_ns >= kGranularityNs;
}

bool DirStamp::Unchanged(const FileInfo& dir) const {
  return settled_ && dir.exists && dir.mtime_ns == mtime_ns_;
}

int64_t FileClockNs() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool IsTrustedLocalFileSystem(const std::string& dir) {
  struct statfs st;
  if (::statfs(dir.c_str(), &st) != 0) return false;
  uint32_t magic = uint32_t(st.f_type);
  for (uint32_t m : kTrustedMagic) {
    if (m == magic) return true;
  }
  return false;
}

InotifyDirWatch::InotifyDirWatch(const std::string& dir, WatchFor what) {
  // Fails when the per-user instance limit is reached: the door then paces
  // its loop by the timeout alone.
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  // Files arrive by link (a new message) or by rename (a replaced file).
  uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
  if (what == WatchFor::kEveryChange) mask |= IN_DELETE | IN_MOVED_FROM | IN_CLOSE_WRITE;
  if (::inotify_add_watch(fd, dir.c_str(), mask) < 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  trusted_ = IsTrustedLocalFileSystem(dir);
}

WaitHandle InotifyDirWatch::Handle() const { return DescriptorHandles::Of(fd_); }

InotifyDirWatch::~InotifyDirWatch() {
  if (fd_ >= 0) ::close(fd_);
}

template <typename Seen>
bool InotifyDirWatch::ReadEvents(const Seen& seen) {
  if (fd_ < 0) return false;
  bool any = false;
  alignas(struct inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more pending
    }
    if (n == 0) break;
    any = true;
    for (ssize_t off = 0; off + ssize_t(sizeof(struct inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + off);
      // The directory went away or was unmounted: the watch is dead, so
      // silence no longer means anything.
      if (ev->mask & IN_IGNORED) trusted_ = false;
      seen(*ev);
      off += ssize_t(sizeof(struct inotify_event)) + ev->len;
    }
  }
  return any;
}

bool InotifyDirWatch::Drain() {
  return ReadEvents([](const struct inotify_event&) {});
}

bool InotifyDirWatch::DrainMatching(const NameFilter& keep, std::vector<std::string>& names,
                                    bool& overflow) {
  bool kept = false;
  ReadEvents([&](const struct inotify_event& ev) {
    // A full queue dropped events; a dead watch may have missed some.
    if (ev.mask & (IN_Q_OVERFLOW | IN_IGNORED)) {
      overflow = true;
      kept = true;
      return;
    }
    if (ev.len == 0) return;
    const std::string_view name(ev.name);  // NUL-padded to its length
    if (!keep(name)) return;
    names.emplace_back(name);
    kept = true;
  });
  return kept;
}

}  // namespace gabline
