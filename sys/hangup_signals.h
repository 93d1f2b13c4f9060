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

// The read end of the signal pipe, or -1.
int HangupSignalFd();

// Reads away the bytes the handler wrote.
void DrainHangupSignalFd();

}  // namespace gabline
