/*
 * Sets process-wide signal dispositions: keyboard signals ignored or back at default, and a wider
 * reset for a child about to exec.
 */
#include "sys/keyboard_signals.h"

#include <signal.h>

#include <initializer_list>

namespace gabline {

void IgnoreKeyboardSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) sigaction(sig, &ignore, nullptr);
}

void DefaultKeyboardSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) sigaction(sig, &dfl, nullptr);
}

void DefaultSignalsForExec() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  // Ignored signals stay ignored across exec, so the new program would inherit them without this
  // reset.
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM}) {
    sigaction(sig, &dfl, nullptr);
  }
  // The mask survives exec too; a signal left blocked would stay pending in the new program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace gabline
