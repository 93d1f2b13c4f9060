// The caller's keys are never signals. A BBS hands the door a cooked
// terminal, where Ctrl-C, Ctrl-\ and Ctrl-Z make SIGINT, SIGQUIT and
// SIGTSTP until the door has made it raw, and again once the door has put
// it back at the end: a caller pressing them then would end or stop the
// door without its write-back. The door ignores the three for its whole
// run; a program it starts (the sysop's shell) gets them back.
#pragma once

namespace gabline {

// Ignores SIGINT, SIGQUIT and SIGTSTP (and takes them out of the blocked
// set, so none waits to strike once unblocked). The first thing the door
// does.
void IgnoreKeyboardSignals();

// Gives SIGINT, SIGQUIT and SIGTSTP their default dispositions again: the
// sysop's monitor, which runs in the sysop's own terminal.
void DefaultKeyboardSignals();

// In a child between fork and exec: every signal the door changed goes
// back to its default disposition and the signal mask is emptied, so the
// program started gets the terminal's keys as usual.
void DefaultSignalsForExec();

}  // namespace gabline
