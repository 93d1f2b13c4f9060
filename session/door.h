// The door's shared state, owned in one place: the session record, the
// door-wide settings, the screen state of the colour writer, the input
// buffer, the local screen model and the platform the door runs on. Every
// routine of the door kit and the chat takes the Door it works on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/node_activity.h"
#include "session/session_record.h"
#include "settings/sysop_settings.h"
#include "sys/caller_channel.h"
#include "sys/clock.h"
#include "sys/dir_watch.h"
#include "sys/event_wait.h"
#include "sys/file_lock.h"
#include "sys/file_services.h"
#include "sys/file_system.h"
#include "sys/local_console.h"
#include "sys/message_socket.h"
#include "sys/system_log.h"
#include "sys/wake_socket.h"
#include "terminal/control_sequences.h"
#include "terminal/local_screen.h"

namespace gabline {

// Door-wide settings: set by the chat before start-up, by DoorStart from the
// command line and the configuration file.
struct DoorSettings {
  std::string ProgramName;      // door title, status line and farewell
  std::string ProgramVersion;   // status line
  int16_t InactivityLimit = 0;  // seconds; below 60 counts as 300
  std::string ConfigBbsName;    // configuration line 2, "Local" in local mode
  int16_t UseFossil = 0;        // 1: the caller is on the BBS-provided channel ("/FD")
  int16_t ComIrq = 0;
  int FossilStatus = 0;                   // the channel's answer at open, 6484 = usable
  std::vector<std::string> CommandWords;  // the command line split at blanks
  std::string ConfigPath;                 // as given (the door compares it upper-cased)
  bool LocalStart = false;                // first word exactly LOCAL
  bool TelnetMode = false;                // strip telnet commands from a socket caller
  bool Utf8Output = false;                // send UTF-8 instead of CP437
  int TelnetSwitch = -1;                  // /TELNET 1, /RAW 0, neither -1
};

// The colour writer's model of where the next output goes, and the status
// line's mode.
struct ScreenState {
  int16_t CursorRow = 1;  // 1-23
  int16_t CursorCol = 1;  // 1-80; 81 after a text filled the row to column 80
  int16_t NoMarkupOnce = 0;
  int16_t StatusMode = 0;  // 0 caller status, 1 key help
};

// The shared input buffer and the editor's door-wide flags.
struct InputState {
  std::string KeyString;  // the key just polled, or the finished line
  int16_t KeyCode = 0;
  int16_t NoNewlineOnce = 0;
  int32_t LastKeyTime = 0;  // SecondsSinceMidnight of the last keystroke
  int16_t ChatWithSysop = 0;
  // The 30-second slot whose status line the idle prompt's heartbeat has
  // drawn (-1: none yet).
  int32_t StatusSlot = -1;
  // The caller's keys on their way from the line: cursor and function keys
  // (whole control sequences) are dropped here, on the door's clock.
  ControlSequenceFilter CallerSequences;
};

// The platform the door runs on; the real pieces come from one default in
// the program's entry, tests pass doubles.
struct Platform {
  Clock* clock = nullptr;
  // The caller's line; DoorStart replaces it with the back end the command
  // line and the drop file choose, unless a test put a double here and set
  // keep_channel.
  CallerChannel* channel = nullptr;
  LocalConsole* console = nullptr;
  FileSystem* fs = nullptr;
  DirWatch* watch = nullptr;
  bool keep_channel = false;
  // How the waits block: null is the real poll(); tests give the wait of
  // their clock.
  EventWait* events = nullptr;
  // The lock files the nodes share; null: the machine's own.
  FileLocks* locks = nullptr;
  // Where the sysop log's lines go when GABLINE.LOG cannot be written (null:
  // nowhere).
  SystemLog* system_log = nullptr;
  // How messages are handed to other copies in datagrams; null: the
  // machine's own (Door::sender, made at the first message).
  DatagramSender* datagrams = nullptr;
};

// Why a session ended, for the sysop log's one line at its end.
enum class SessionEnd {
  kUnknown,      // nothing said why (an unexpected failure)
  kQuit,         // the caller's Q
  kInactivity,   // no key within the inactivity limit
  kTimeLimit,    // the caller's time ran out
  kCarrierLost,  // the caller hung up, or the line went away
  kSysopKey,     // the sysop sent the caller back (F8)
  kRefused,      // the door could not or would not serve the caller
  kError,        // a run-time failure during the visit
};

struct SessionEndNote {
  SessionEnd why = SessionEnd::kUnknown;
  std::string detail;   // what refused the caller, which error
  bool noted = false;   // the first reason noted is the one told
  bool logged = false;  // the line is written once
};

struct Door {
  explicit Door(Platform platform) : io(platform), files(*platform.fs) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  SessionRecord session;
  DoorSettings settings;
  SysopSettings sysop;  // GABLINE.INI, read once at start-up
  // The sysop log could not be rotated once already (reported once).
  bool log_rotation_failed = false;
  ScreenState screen;
  InputState input;
  LocalScreen local;
  Platform io;
  FileServices files;

  // Platform pieces the door made itself (the channel DoorStart opened, the
  // console); io points at them.
  std::unique_ptr<CallerChannel> owned_channel;
  std::unique_ptr<LocalConsole> owned_console;

  // The door directory (the current directory of the process).
  std::string door_dir = ".";

  // Set by SIGHUP/SIGTERM (or end of input in local mode): counts as a lost
  // carrier at the next poll.
  bool hangup_requested = false;
  // True while DoorExit or ErrorText run: a second lost carrier only
  // shortens their waits.
  bool ending = false;
  // What the caller is doing and the kind of line the caller is on, as the
  // sysop's view shows them (the monitor socket carries them).
  NodeActivity activity = NodeActivity::kStarting;
  CallerLineType line_type = CallerLineType::kUnknown;
  // True once ReleaseEnds has restored the terminal and the line (every way
  // out calls it; the second call does nothing).
  bool ends_released = false;
  // True once DoorStart opened the caller channel.
  bool channel_opened = false;
  // The node's lock file, held open (and locked) for the life of the
  // session; -1 before the node number is known.
  int node_lock_fd = -1;
  // This node's wake socket, bound once the node lock is held (null before,
  // or when it could not be made); senders nudge it after publishing a
  // message file for this node.
  std::unique_ptr<WakeSocket> wake;
  // The message files for this node that the waits heard of (wake
  // datagrams, file events) and the idle prompt has not looked at yet.
  HeardMessages heard;
  // This node's message socket, bound beside the wake socket (null before,
  // or when it could not be made): other copies hand it whole messages.
  std::unique_ptr<MessageSocket> messages;
  // The message datagrams the waits took in and the prompt has not shown
  // yet (bounded: while full the socket is not read and senders write
  // files), and how many were too long to be one.
  HeldDatagrams held;
  uint64_t datagrams_dropped = 0;
  // The sockets this copy hands messages to other copies through, unless
  // io.datagrams names others (made at its first message).
  std::unique_ptr<MessageSender> sender;
  // Until this time (the monotonic clock, ms) the waits leave the trusted
  // watch out of their poll set: it last woke this node for other nodes'
  // files only. Its events wait in the kernel's queue until then.
  int64_t watch_rest_until_ms = 0;
  // The watch's queue was taken in since the last wait began (its names
  // are in door.heard).
  bool watch_taken_in = false;
  // Where else each sysop-log line goes as it is written (the terminal of a
  // bridge the sysop started by hand); empty: nowhere.
  std::function<void(const std::string& line)> log_echo;
  // While set (CallerBatch), what the colour writer sends to the caller is
  // gathered here and goes out as one write when the batch ends.
  std::string* caller_batch = nullptr;
  // The start-up has read the drop file (its record now describes the
  // caller and may name the caller's line), and has finished.
  bool drop_file_read = false;
  bool start_complete = false;
  // The chat name the caller took, for the session-end line ("" before).
  std::string chat_alias;
  bool chat_alias_chosen = false;
  // Why the session is ending; ReleaseEnds writes it to the sysop log.
  SessionEndNote end;
  // The caller has been sent the "not available" line (it goes once).
  bool told_unavailable = false;
};

}  // namespace gabline
