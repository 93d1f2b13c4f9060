#include "chat/idle_loop.h"

#include <algorithm>

#include "chat/chance.h"
#include "chat/incoming.h"
#include "chat/public_lines.h"
#include "door/line_edit.h"
#include "door/sysop_chat.h"
#include "door/terminal_io.h"
#include "door/time_limits.h"
#include "door/wait.h"
#include "nodes/message_intake.h"

namespace gabline {
namespace {

constexpr int64_t kHeartbeatMs = 1000;
// Where the watch is trusted it sees every file that arrives; after its
// waits were not all read (an overflow) the next pass searches, and as a
// last safety net a full search runs this often when the directory's stamp
// changed (one stat of the directory when it has not).
constexpr int64_t kSafetyNetMs = 5000;
// Where it is not, every pass searches; passes come this often.
constexpr int64_t kUntrustedPassMs = 500;
constexpr long kMaxDraws = 3600 * 1000 / kDrawPeriodMs;

bool WatchTrusted(Door& door) { return door.io.watch != nullptr && door.io.watch->Trusted(); }

// The periodic safety search where the watch is trusted: needed only when
// the door directory changed since the last full search (one stat instead
// of reading every name of a big directory).
bool DirectoryChanged(ChatSession& chat) {
  FileInfo info;
  if (chat.door.io.fs->Stat(chat.door.door_dir, info) != 0) return true;
  return !chat.idle.dir_stamp.Unchanged(info);
}

// A full search of the door directory, with its stamp noted first (a change
// during the search then shows as a new stamp next time).
bool SearchAll(ChatSession& chat, int64_t now, bool trusted) {
  chat.idle.last_search_ms = now;
  chat.idle.last_full_search_ms = now;
  chat.idle.searched = true;
  FileInfo info;
  if (trusted && chat.door.io.fs->Stat(chat.door.door_dir, info) == 0) {
    chat.idle.dir_stamp.Record(info, FileClockNs());
  } else {
    chat.idle.dir_stamp.Forget();
  }
  return ShowIncoming(chat);
}

int Seconds(Door& door) { return door.io.clock->Now().SecondsSinceMidnight(); }

// What the time checks decide from besides the clock; a sysop key that
// changes one of them (more or less time) has them run again at once.
int64_t HeartbeatInputs(Door& door) {
  const SessionRecord& s = door.session;
  return (int64_t(uint16_t(s.TimeLeft)) << 48) ^ (int64_t(uint16_t(s.TimeAdjust)) << 32) ^
         (int64_t(uint16_t(door.settings.InactivityLimit)) << 16) ^
         int64_t(uint32_t(door.input.LastKeyTime) * 2654435761u);
}

// The once-a-second checks of the editor, run only in the seconds in which
// they can change what the caller sees or decide anything (the same second
// as a check every second would, within a second): an idle node sleeps up
// to the next status slot.
void HeartbeatIfDue(ChatSession& chat, int64_t now) {
  Door& door = chat.door;
  IdlePace& pace = chat.idle;
  if (now < pace.next_heartbeat_ms && HeartbeatInputs(door) == pace.heartbeat_inputs) return;
  pace.last_heartbeat_ms = now;
  // Without them a caller idling here would keep the node past the end of
  // their time.
  IdleHeartbeat(door);
  pace.next_heartbeat_ms = now + int64_t(SecondsToNextIdleCheck(door)) * kHeartbeatMs;
  pace.heartbeat_inputs = HeartbeatInputs(door);
}

// One chance in 3000 for each draw the idle time stands for.
bool CompanionDrawn(ChatSession& chat, int64_t now_ms) {
  long draws = DrawsDue(chat.idle, now_ms);
  bool hit = false;
  for (long i = 0; i < draws; ++i) {
    if (chat.chance.RandomBelow(kCompanionOdds) == kCompanionHit) hit = true;
  }
  return hit;
}

bool ArtFileThere(ChatSession& chat) {
  return chat.door.files.FileMissing(chat.Path(ArtFileName(chat.Node()))) == 0;
}

// Carries out the sysop key `key` (from the local keyboard or a monitor) as
// the line editor would. True when it took the caller's screen (the sysop
// chat, the shell): it gave the screen back as it was, prompt and cursor
// included.
bool SysopKeyAtPrompt(Door& door, const std::string& key) {
  door.input.LastKeyTime = Seconds(door);
  SetKeyCode(door, key);
  const bool takes_screen = SysopKeyTakesScreen(door.input.KeyCode);
  return HandleSysopKey(door) && takes_screen;
}

// The sysop's keys while a remote caller idles here: every key of the
// sysop's table does what it does in the line editor; any other key is
// dropped, so it never lands in the caller's next line. True when a key
// took the screen. In a local session the console is the caller's own
// keyboard, which PollKeys reads (its extended keys are the sysop's, below).
bool SysopKeysFromPrompt(Door& door) {
  if (door.session.LocalMode != 0) return false;
  while (door.io.console->KeyWaiting()) {
    const std::string key = door.io.console->ReadKey();
    if (key.size() == 2 && key[0] == '\0' && SysopKeyAtPrompt(door, key)) return true;
  }
  return false;
}

// Shows what waits for this node: after a full search, or just what the
// waits heard of and the messages handed over. What is shown stays in
// chat.shown, for the prompt printed below it to go out in the same write
// (CommandPrompt sends it). True when anything was shown.
bool ShowWaiting(ChatSession& chat, int64_t now, bool search_all, bool trusted) {
  chat.shown.emplace(chat.door);
  bool shown = false;
  try {
    shown = search_all ? SearchAll(chat, now, trusted) : ShowHeardIncoming(chat);
  } catch (...) {
    chat.shown.reset();  // what was shown goes out before the failure's report
    throw;
  }
  if (!shown) chat.shown.reset();
  return shown;
}

// A key of the local keyboard in a local session that is no command: an
// extended key (character 0 and a scan code).
bool IsExtendedKey(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

}  // namespace

long DrawsDue(IdlePace& pace, int64_t now_ms) {
  int64_t elapsed = now_ms - pace.last_draw_ms;
  if (elapsed <= 0) return 0;
  int64_t draws = elapsed / kDrawPeriodMs;
  if (draws > kMaxDraws) {
    pace.last_draw_ms = now_ms;
    return kMaxDraws;
  }
  pace.last_draw_ms += draws * kDrawPeriodMs;
  return long(draws);
}

bool IdleUntilKey(ChatSession& chat) {
  Door& door = chat.door;
  Clock& clock = *door.io.clock;
  IdlePace& pace = chat.idle;
  int64_t now = clock.MonotonicMs();
  // Time spent inside a command is not idle time for the draw.
  pace.last_draw_ms = now;
  pace.next_heartbeat_ms = now;
  // Messages that came in during a command are shown on the first pass.
  // The visit's first prompt searches the directory; after that, where the
  // watch is trusted, the watch and the wake datagrams heard of every file
  // that came meanwhile (an overflow of either asks for a search), so a
  // prompt after a command reads no directory.
  bool search = !(pace.searched && WatchTrusted(door));
  door.activity = NodeActivity::kAtPrompt;
  for (;;) {
    // The sysop's keys first, as in the editor: a caller's key waits in the
    // line meanwhile. A key that took the screen gave it back with the
    // prompt on it, so the wait goes on without printing another one.
    if (SysopKeysFromPrompt(door)) continue;
    PollKeys(door);
    if (IsExtendedKey(door.input.KeyString)) {
      const std::string key = door.input.KeyString;
      door.input.KeyString.clear();
      SysopKeyAtPrompt(door, key);
      continue;
    }
    if (!door.input.KeyString.empty()) {
      door.input.LastKeyTime = Seconds(door);
      return true;
    }
    now = clock.MonotonicMs();
    HeartbeatIfDue(chat, now);
    const bool trusted = WatchTrusted(door);
    bool search_all = search || !trusted || door.heard.overflow;
    // The trusted watch heard of every file that came (its names were
    // shown without a search): only the last safety net, and only when the
    // directory changed since.
    if (!search_all && now - pace.last_full_search_ms >= kSafetyNetMs) {
      pace.last_search_ms = now;
      pace.last_full_search_ms = now;
      search_all = DirectoryChanged(chat);
    }
    search = false;
    // Files found empty while being written are looked at again.
    UnwrittenDue(chat, now);
    // Before heard names are shown, whatever the watch queued for this node
    // (also while it rests) is taken in, so that a file from a writer that
    // sends no datagram is shown in its place among them.
    if (!search_all && trusted) {
      TakeWatchedNames(door);
      search_all = door.heard.overflow;
    }
    if ((search_all || !door.heard.names.empty() || MessagesHeld(chat)) &&
        ShowWaiting(chat, now, search_all, trusted))
      return false;
    if (CompanionDrawn(chat, now) && ArtFileThere(chat) && SendArtLine(chat)) return false;

    // Sleep until the time checks or the safety net are next due; keys,
    // wake datagrams, this node's files and hang-ups end the wait sooner.
    // The companion draws are counted from the time that passed, however
    // long the wait.
    int64_t timeout = pace.next_heartbeat_ms - now;
    if (trusted) {
      timeout = std::min(timeout, kSafetyNetMs - (now - pace.last_full_search_ms));
    } else {
      timeout = std::min(timeout, kUntrustedPassMs);
    }
    if (chat.unwritten.due_ms != 0) timeout = std::min(timeout, chat.unwritten.due_ms - now);
    // What the wait hears of lands in door.heard (names, or an overflow),
    // which the next pass looks at; an untrusted watch searches anyway.
    ReleaseTimeSlice(door, int(std::max<int64_t>(timeout, 1)));
  }
}

}  // namespace gabline
