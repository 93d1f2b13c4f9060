// Preloaded (LD_PRELOAD) into a door process to take its change
// notification away the way a real machine can: GABLINE_BENCH_WATCH=off
// makes inotify unavailable (the per-user instance limit); =silent lets the
// watch succeed on an empty directory of its own, so it never fires, and
// makes every file system report itself as NFS, as a network door
// directory would.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/vfs.h>

#include <cstring>
#include <string>

namespace {

constexpr long kNfsMagic = 0x6969;

std::string Mode() {
  const char* m = getenv("GABLINE_BENCH_WATCH");
  return m != nullptr ? m : "";
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int inotify_init1(int flags) {
  if (Mode() == "off") {
    errno = EMFILE;
    return -1;
  }
  return Next<int (*)(int)>("inotify_init1")(flags);
}

int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  auto real = Next<int (*)(int, const char*, uint32_t)>("inotify_add_watch");
  if (Mode() == "silent") {
    const char* quiet = getenv("GABLINE_BENCH_QUIET_DIR");
    if (quiet != nullptr) return real(fd, quiet, mask);
  }
  return real(fd, path, mask);
}

int statfs(const char* path, struct statfs* buf) {
  int r = Next<int (*)(const char*, struct statfs*)>("statfs")(path, buf);
  if (r == 0 && Mode() == "silent") buf->f_type = kNfsMagic;
  return r;
}

int statfs64(const char* path, struct statfs64* buf) {
  int r = Next<int (*)(const char*, struct statfs64*)>("statfs64")(path, buf);
  if (r == 0 && Mode() == "silent") buf->f_type = kNfsMagic;
  return r;
}

}  // extern "C"
