#include "sys/hangup_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

namespace gabline {
namespace {

// The one place the signal handler may touch: a flag and the write end of a
// pipe whose read end every wait polls.
volatile std::sig_atomic_t g_hangup_signalled = 0;
int g_signal_pipe[2] = {-1, -1};

void OnHangupSignal(int) {
  const int saved_errno = errno;
  g_hangup_signalled = 1;
  if (g_signal_pipe[1] >= 0) {
    const char byte = 'h';
    // A full pipe already holds a wake-up; nothing more to do.
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

void InstallHangupSignalHandlers() {
  g_hangup_signalled = 0;
  if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;  // the flag alone still works
  }
  if (g_signal_pipe[0] >= 0) DrainHangupSignalFd();

  struct sigaction action {};
  action.sa_handler = OnHangupSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool TakeHangupSignalNote() {
  if (g_hangup_signalled == 0) return false;
  g_hangup_signalled = 0;
  return true;
}

bool HangupSignalNoted() { return g_hangup_signalled != 0; }

int HangupSignalFd() { return g_signal_pipe[0]; }

int WaitUnlessHangup(int fd, short events, int timeout_ms) {
  auto now_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  };
  const int64_t end = now_ms() + (timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (HangupSignalNoted()) return -1;
    const int64_t left = end - now_ms();
    if (left <= 0) return 0;
    pollfd set[2] = {{fd, events, 0}, {g_signal_pipe[0], POLLIN, 0}};
    const int ready = poll(set, set[1].fd >= 0 ? 2 : 1, int(left));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready > 0 && set[0].revents != 0) return 1;
    // A signal (its note is looked at above), or the byte of one that was
    // taken already: read away so it does not wake the next wait.
    if (ready > 0) DrainHangupSignalFd();
  }
}

void DrainHangupSignalFd() {
  char buf[64];
  while (read(g_signal_pipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace gabline
