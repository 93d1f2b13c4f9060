// SIGHUP and SIGTERM as the door hears them: a handler that notes the
// signal and writes one byte to a pipe, so that every wait (sys/event_wait.h)
// wakes at once; SIGPIPE ignored, since a write to a caller who is gone is a
// lost carrier, not a death.
#pragma once

namespace gabline {

// Installs the handlers (again: clears a signal noted before) and makes the
// pipe once. Without a pipe the noted flag alone still works.
void InstallHangupSignalHandlers();

// True once when a signal came since the last call (the note is cleared).
bool TakeHangupSignalNote();

// True when a signal came that nobody has taken yet (the note stays).
bool HangupSignalNoted();

// A wait inside a step that cannot end the program itself (a connection
// being opened): waits up to `timeout_ms` for `fd` to be ready for
// `events` (poll's flags) and gives up at once when a hang-up signal comes,
// leaving its note for the caller to take. 1: ready; 0: the time passed;
// -1: a hang-up signal (or a failure of the wait).
int WaitUnlessHangup(int fd, short events, int timeout_ms);

// The read end of the signal pipe, or -1.
int HangupSignalFd();

// Reads away the bytes the handler wrote.
void DrainHangupSignalFd();

}  // namespace gabline
