// `make bench`, a door's first moment: how long after its exec a caller's
// Ctrl-C can still be a signal. A BBS may hand the door a cooked terminal;
// until the door ignores SIGINT, SIGQUIT and SIGTSTP the caller's keys can
// end or stop it. The door ignores them in an entry of its .preinit_array,
// before any shared library's start-up code, so the window is what the
// dynamic loader takes. Measured from just before execve (stamped by the
// child into shared memory) until /proc/<pid>/status shows SIGINT in
// SigIgn, read in a tight loop by the parent; beside the same for a
// minimal program (this one, started again) that ignores SIGINT first
// thing in main, which is the loader's time for a small C++ program.
//   signal_window --gabline PATH [--runs N]
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// True when /proc/<pid>/status says SIGINT is ignored; false while it is
// not (or the file cannot be read).
bool SigintIgnored(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", int(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* line = strstr(buf, "\nSigIgn:");
  if (line == nullptr) return false;
  const unsigned long long mask = strtoull(line + 8, nullptr, 16);
  return (mask & (1ull << (SIGINT - 1))) != 0;
}

// One run: the microseconds from the exec of `argv` until SIGINT is
// ignored; -1 when it never showed within two seconds.
double OneRun(char* const argv[], const char* dir, volatile int64_t* stamp) {
  *stamp = 0;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The door gets SIGINT as a BBS would leave it: default, unblocked.
    signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir) != 0) _exit(127);
    *stamp = NowNs();
    execv(argv[0], argv);
    _exit(127);
  }
  double us = -1;
  const int64_t give_up = NowNs() + 2000000000;
  while (NowNs() < give_up) {
    if (*stamp != 0 && SigintIgnored(pid)) {
      us = double(NowNs() - *stamp) / 1000.0;
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return us;
}

struct Figures {
  double median = -1, p99 = -1, max = -1;
  int missed = 0;
};

Figures Measure(char* const argv[], const char* dir, volatile int64_t* stamp, int runs) {
  std::vector<double> us;
  Figures f;
  for (int i = 0; i < runs; ++i) {
    double t = OneRun(argv, dir, stamp);
    if (t < 0)
      ++f.missed;
    else
      us.push_back(t);
  }
  if (us.empty()) return f;
  std::sort(us.begin(), us.end());
  f.median = us[us.size() / 2];
  f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  f.max = us.back();
  return f;
}

void Row(const char* what, const Figures& f) {
  printf("| %-52s | %9.0f | %9.0f | %9.0f | %6d |\n", what, f.median, f.p99, f.max, f.missed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--ignore-in-main") == 0) {
    signal(SIGINT, SIG_IGN);
    pause();
    return 0;
  }
  std::string gabline;
  int runs = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--gabline") == 0) gabline = argv[i + 1];
    if (strcmp(argv[i], "--runs") == 0) runs = atoi(argv[i + 1]);
  }
  if (gabline.empty() || runs < 1) {
    fprintf(stderr, "usage: signal_window --gabline PATH [--runs N]\n");
    return 2;
  }
  // The child starts it from the temporary directory.
  if (char* full = realpath(gabline.c_str(), nullptr)) {
    gabline = full;
    free(full);
  }
  char dir[] = "/tmp/gabline-signal-window.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  auto* stamp = static_cast<volatile int64_t*>(
      mmap(nullptr, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (stamp == MAP_FAILED) {
    perror("mmap");
    return 1;
  }
  char self_path[4096];
  ssize_t n = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
  if (n <= 0) {
    perror("readlink");
    return 1;
  }
  self_path[n] = '\0';
  // The door as a BBS starts it, with a configuration file that is not
  // there: it runs until it is killed, whatever it does after its start.
  std::string cfg = std::string(dir) + "/missing.cfg";
  char slash_fd[] = "/FD";
  char* door[] = {gabline.data(), cfg.data(), slash_fd, nullptr};
  char ignore_in_main[] = "--ignore-in-main";
  char* floor[] = {self_path, ignore_in_main, nullptr};

  const Figures door_figures = Measure(door, dir, stamp, runs);
  const Figures floor_figures = Measure(floor, dir, stamp, runs);
  printf("From exec to SIGINT ignored, microseconds, %d runs each:\n\n", runs);
  printf("| %-52s | %9s | %9s | %9s | %6s |\n", "program", "median", "p99", "max", "missed");
  printf("|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(11, '-').c_str(),
         std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
  Row("gabline (.preinit_array, before the libraries)", door_figures);
  Row("minimal C++ program, in main (the loader's time)", floor_figures);
  std::string cleanup = std::string("rm -rf '") + dir + "'";
  if (system(cleanup.c_str()) != 0) return 1;
  return door_figures.missed == 0 ? 0 : 1;
}
