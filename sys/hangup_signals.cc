#include "sys/hangup_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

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

int HangupSignalFd() { return g_signal_pipe[0]; }

void DrainHangupSignalFd() {
  char buf[64];
  while (read(g_signal_pipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace gabline
