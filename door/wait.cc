#include "door/wait.h"

#include <algorithm>
#include <vector>

#include "door/terminal_io.h"
#include "sys/event_wait.h"
#include "sys/file_services.h"
#include "sys/hangup_signals.h"

namespace gabline {
namespace {

// The door the hang-up signals count for (only compared, never reached
// from the handler).
const Door* g_signal_door = nullptr;

// What one wait polls, and where each of its parts sits in the poll set.
struct PollSet {
  std::vector<WaitOn> items;
  int channel = -1;
  int console_first = -1;
  int console_count = 0;
  int watch = -1;
  int wake = -1;
  int messages = -1;
  int own_first = -1;  // the waiter's own handles, in its order

  int Add(WaitHandle handle, bool input, bool write = false) {
    items.push_back(WaitOn{handle, input, write});
    return int(items.size()) - 1;
  }
  bool Ready(int index) const { return index >= 0 && items[size_t(index)].ready; }
};

// How long a trusted watch stays out of the poll set after it woke this
// node for nothing: a busy directory then costs a node at most four
// wake-ups a second, and a file from a sender that sends no wake datagram
// is still seen within this time.
constexpr int64_t kWatchRestMs = 250;

// True when the watch may rest: it is trusted and our senders wake this
// node by its socket, so only a foreign sender's file waits for the rest's
// end.
bool WatchMayRest(const Door& door) {
  return door.wake && door.io.watch != nullptr && door.io.watch->Trusted();
}

// `for_input` false is the pause of DelaySeconds: the caller's descriptor is
// watched only for a hang-up, so unread type-ahead cannot wake it again and
// again.
PollSet BuildPollSet(Door& door, bool for_input, int64_t now_ms, const std::vector<WaitOn>* own) {
  PollSet set;
  const WaitHandle channel =
      door.session.LocalMode == 0 ? door.io.channel->InputHandle() : WaitHandle();
  if (channel.valid()) set.channel = set.Add(channel, for_input);
  set.console_first = int(set.items.size());
  for (WaitHandle handle : door.io.console->WaitHandles())
    if (handle.valid()) {
      set.Add(handle, true);
      ++set.console_count;
    }
  if (for_input && door.wake) set.wake = set.Add(door.wake->Handle(), true);
  // While the held messages are at their bound the socket is left unread:
  // its queue fills and the senders write files instead.
  if (for_input && door.messages && !door.held.full())
    set.messages = set.Add(door.messages->Handle(), true);
  // A resting watch is left out; its events are read once the rest is over.
  const bool resting = WatchMayRest(door) && now_ms < door.watch_rest_until_ms;
  if (for_input && door.io.watch != nullptr && door.io.watch->Handle().valid() && !resting)
    set.watch = set.Add(door.io.watch->Handle(), true);
  if (own != nullptr) {
    set.own_first = int(set.items.size());
    for (const WaitOn& w : *own) set.Add(w.handle, w.input, w.write);
  }
  return set;
}

// True for a name of a message file for this node: "PU*." + node as DOS
// matches it (the base, up to the last dot, begins with "PU" in any case;
// the extension is the node's number). Said without the general matcher:
// every node tests every name a fan-out creates.
bool OwnMessageName(std::string_view ext, std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < 2) return false;
  if ((name[0] | 0x20) != 'p' || (name[1] | 0x20) != 'u') return false;
  return name.substr(dot + 1) == ext;
}

// Reads what the wake socket and the watch said during a wait and keeps the
// names of this node's message files in door.heard. True when this node has
// something to look at: a name, an overflow, or an untrusted watch (whose
// silence means nothing).
// Reads the watch's queued events without blocking; keeps the names of this
// node's message files in door.heard. True when a name or an overflow came.
bool DrainWatch(Door& door, const NameFilter& own) {
  DirWatch* watch = door.io.watch;
  if (watch == nullptr || !watch->Handle().valid()) return false;
  door.watch_taken_in = true;
  std::vector<std::string> names;
  bool overflow = false;
  const bool any = watch->DrainMatching(own, names, overflow);
  for (auto& name : names) door.heard.Add(std::move(name));
  if (overflow) door.heard.overflow = true;
  return any;
}

NameFilter OwnMessageFilter(const Door& door) {
  return [ext = std::to_string(door.session.NodeNumber)](std::string_view name) {
    return OwnMessageName(ext, name);
  };
}

bool TakeHints(Door& door, const PollSet& set) {
  const NameFilter own = OwnMessageFilter(door);
  bool changed = false;
  bool woken = set.Ready(set.wake) && door.wake->Drain(own, door.heard);
  // A message handed over whole is news as a file is.
  if (set.Ready(set.messages) && door.messages->Drain(door.held, door.datagrams_dropped))
    woken = true;
  changed |= woken;
  DirWatch* watch = door.io.watch;
  if (watch == nullptr) return changed;
  // A resting watch was not polled: its events stay queued for later, except
  // when a datagram named a file for this node or brought a message. Then every name the watch
  // queued is taken in too, so that an older file from a writer that sends
  // no datagram (another program) is shown before the newer one, in the
  // order written.
  if (set.Ready(set.watch) || woken) changed |= DrainWatch(door, own);
  if (!watch->Trusted()) changed = true;
  return changed;
}

// `local_keys` false: the waiter reads no local keys, so keys already
// queued in the console must not end the wait (it would return at once,
// again and again, until something else reads them).
// `own` (may be null): the waiter's own handles, marked ready as they are.
WakeReasons WaitOnce(Door& door, int timeout_ms, bool for_input, bool local_keys = true,
                     std::vector<WaitOn>* own = nullptr) {
  WakeReasons wake;
  if (CarrierGone(door)) {
    wake.hangup = true;
    return wake;
  }
  LocalConsole& console = *door.io.console;
  console.Present(door.local, door.session.LocalScreenOn == -1);
  if (for_input) {
    // Bytes the channel or the console already hold would not wake poll().
    wake.caller_input = door.session.LocalMode == 0 && CallerInputWaiting(door);
    wake.local_input = local_keys && console.KeyWaiting();
    if (wake.caller_input || wake.local_input) return wake;
  }

  Clock& clock = *door.io.clock;
  EventWait& events = door.io.events != nullptr ? *door.io.events : DefaultEventWait();
  const int64_t end = clock.MonotonicMs() + std::max(timeout_ms, 0);
  for (;;) {
    const int64_t now = clock.MonotonicMs();
    int wait_ms = int(std::max<int64_t>(end - now, 0));
    const int deadline = console.NextDeadlineMs();
    const bool console_due = deadline >= 0 && deadline <= wait_ms;
    if (console_due) wait_ms = deadline;
    // A key sequence begun on the caller's line is given up on time, so
    // the bytes of a lone ESC [ reach the waiter as typed keys.
    const int key_deadline =
        for_input && door.session.LocalMode == 0 ? CallerKeyDeadlineMs(door) : -1;
    const bool keys_due = key_deadline >= 0 && key_deadline <= wait_ms;
    if (keys_due) wait_ms = key_deadline;

    PollSet set = BuildPollSet(door, for_input, now, own);
    // A resting watch comes back into the set when its rest is over.
    const bool resting = for_input && set.watch < 0 && WatchMayRest(door) &&
                         door.io.watch->Handle().valid() && now < door.watch_rest_until_ms;
    bool rest_ends = false;
    if (resting && door.watch_rest_until_ms - now < wait_ms) {
      wait_ms = int(door.watch_rest_until_ms - now);
      rest_ends = true;
    }
    // The wait itself: a hang-up signal ends it early and counts as ready.
    door.watch_taken_in = false;
    const WaitResult woke = events.Wait(set.items, wait_ms);
    const int ready = woke.ready + (woke.signalled ? 1 : 0);

    bool console_ready = console_due && !rest_ends;
    for (int i = 0; i < set.console_count; ++i)
      if (set.Ready(set.console_first + i)) console_ready = true;
    if (console_ready) {
      console.Service();
      wake.local_input = console.KeyWaiting();
    }
    if (keys_due && CallerInputWaiting(door)) wake.caller_input = true;
    if (set.Ready(set.channel)) {
      door.io.channel->NoteInputReady();
      wake.caller_input = for_input;
      // Asked for no input, the caller's descriptor speaks only of a hang-up
      // (the other side closed): a lost carrier, even before the channel has
      // read its end of file.
      if (!for_input) door.hangup_requested = true;
    }
    if (own != nullptr) {
      for (size_t i = 0; i < own->size(); ++i) {
        (*own)[i].ready = set.Ready(set.own_first + int(i));
        if ((*own)[i].ready) wake.own = true;
      }
    }
    if (for_input) wake.dir_changed = TakeHints(door, set);
    // Woken by the watch for other nodes' files only: rest it.
    if (set.Ready(set.watch) && !wake.dir_changed && WatchMayRest(door))
      door.watch_rest_until_ms = clock.MonotonicMs() + kWatchRestMs;
    const bool signalled = woke.signalled;
    // A poll that watched the line and did not report it saw no hang-up:
    // only the signals and a line that woke the wait need a look.
    const bool line_quiet = set.channel >= 0 && !set.Ready(set.channel);
    if (line_quiet ? TakeHangupSignal(door) : CarrierGone(door)) wake.hangup = true;
    // Nothing for the waiter yet (a watch that woke for nothing, a rest that
    // ended): wait on for the rest of the timeout without going back.
    bool nothing = !console_ready && !wake.caller_input && !wake.local_input && !wake.dir_changed &&
                   !wake.own && !wake.hangup && !signalled;
    // The carrier check reads the line: a key that came meanwhile now waits
    // in the channel, where poll() no longer sees it.
    if (nothing && for_input && door.session.LocalMode == 0 && CallerInputWaiting(door)) {
      wake.caller_input = true;
      nothing = false;
    }
    if (nothing && clock.MonotonicMs() < end && (rest_ends || (ready > 0 && set.Ready(set.watch))))
      continue;
    wake.timeout =
        ready == 0 && !wake.caller_input && !wake.local_input && !wake.own && !wake.hangup;
    return wake;
  }
}

}  // namespace

bool TakeWatchedNames(Door& door) {
  // Taken in by the wait that just ended: what came since is for the next.
  if (door.watch_taken_in) return false;
  return DrainWatch(door, OwnMessageFilter(door));
}

WakeReasons WaitForEvents(Door& door, int timeout_ms) { return WaitOnce(door, timeout_ms, true); }

WakeReasons WaitForEventsAnd(Door& door, std::vector<WaitOn>& own, int timeout_ms) {
  return WaitOnce(door, timeout_ms, true, true, &own);
}

WakeReasons WaitForCallerEvents(Door& door, int timeout_ms) {
  return WaitOnce(door, timeout_ms, true, false);
}

WakeReasons ReleaseTimeSlice(Door& door, int timeout_ms) { return WaitForEvents(door, timeout_ms); }

void DelaySeconds(Door& door, int16_t seconds) {
  Clock& clock = *door.io.clock;
  const int64_t end = clock.MonotonicMs() + int64_t(std::max<int16_t>(seconds, 0)) * 1000;
  for (;;) {
    if (CarrierGone(door)) {
      if (door.ending) return;
      CarrierLost(door);
    }
    const int64_t left = end - clock.MonotonicMs();
    if (left <= 0) return;
    WaitOnce(door, int(left), false);
  }
}

void InstallHangupSignals(Door& door) {
  g_signal_door = &door;
  InstallHangupSignalHandlers();
}

bool TakeHangupSignal(Door& door) {
  if (g_signal_door == &door && TakeHangupSignalNote()) door.hangup_requested = true;
  return door.hangup_requested;
}

}  // namespace gabline
