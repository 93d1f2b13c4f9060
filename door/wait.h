// How the door waits without burning the processor: one wait (sys/event_wait.h)
// on the caller channel, the local console, the door directory's change
// notification, the wake socket and the hang-up signals, with a timeout; and
// what each wake-up means for the door.
#pragma once

#include <cstdint>
#include <vector>

#include "session/door.h"

namespace gabline {

struct WakeReasons {
  bool caller_input = false;
  bool local_input = false;
  bool dir_changed = false;  // a file event (or an untrusted watch: always)
  bool own = false;          // one of the waiter's own handles (WaitForEventsAnd)
  bool hangup = false;       // SIGHUP, SIGTERM, end of input, lost carrier
  bool timeout = false;
};

// Waits up to `timeout_ms` for input, a file event or a hang-up. Presents
// the local screen before it blocks and serves the console (a monitor, the
// escape timer) while it waits. Returns at once when a key already waits on
// either end or the line is gone. It blocks through door.io.events (the
// real poll() when null; a test's ClockEventWait lets the timeout pass on
// the test clock instead).
WakeReasons WaitForEvents(Door& door, int timeout_ms);

// As WaitForEvents, for a waiter with handles of its own besides the door's
// (the bridge's IRC link): each is waited on as its entry asks (input, room
// to write) and marked ready; a ready one ends the wait.
WakeReasons WaitForEventsAnd(Door& door, std::vector<WaitOn>& own, int timeout_ms);

// Takes in, without waiting, the names of this node's message files that
// the directory watch has queued, also while it rests: into door.heard
// (an overflow sets door.heard.overflow). True when a name or an overflow
// came. Nothing to do when the wait that ended last took them in already.
bool TakeWatchedNames(Door& door);

// The idle prompt's wait for one pass: WaitForEvents by another name, so the
// chat's loop reads as its design does.
WakeReasons ReleaseTimeSlice(Door& door, int timeout_ms);

// As WaitForEvents, for a waiter that reads no local keys (the ANSI
// detection): keys a monitor or the local keyboard already queued leave
// the wait alone until someone reads them.
WakeReasons WaitForCallerEvents(Door& door, int timeout_ms);

// Pauses `seconds` whole seconds, serving the console meanwhile; keys that
// arrive stay unread for later. A lost carrier or a hang-up ends the pause
// at once: outside DoorExit and ErrorText (door.ending false) through
// CarrierLost, inside them by returning early.
void DelaySeconds(Door& door, int16_t seconds);

// Installs the SIGHUP/SIGTERM handlers (they note the signal and wake the
// wait through a pipe) and ignores SIGPIPE. Signals that arrive later count
// for `door`.
void InstallHangupSignals(Door& door);

// Folds a SIGHUP/SIGTERM that arrived since the last call into
// door.hangup_requested (for the door InstallHangupSignals named). Returns
// door.hangup_requested.
bool TakeHangupSignal(Door& door);

}  // namespace gabline
