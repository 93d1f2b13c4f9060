/*
 * Shows a joiner what was said before it came and keeps the live copies from repeating it.
 * NoteArrival sets the cut-off that ShowRecentLines chooses by, so it has to run first. The
 * entries shown stay in chat.recent.shown, and DropShownAtArrival uses them up as matching
 * messages come in.
 */
#include "chat/recent_lines.h"

#include <cstdio>

#include "chat/chat_io.h"
#include "nodes/line_text.h"
#include "nodes/message_intake.h"
#include "nodes/shown_text.h"
#include "session/sysop_log.h"

namespace gabline {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
constexpr int64_t kMinuteNs = 60 * kSecondNs;

bool RecentOn(const ChatSession& chat) { return chat.door.sysop.RecentLines > 0; }

// "hh:mm " of a stamp, in local time.
std::string ClockPrefix(int64_t stamp_ns) {
  const LocalTime t = LocalTimeAt(stamp_ns);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d ", t.hour % 100, t.minute % 100);
  return text;
}

}  // namespace

void NoteArrival(ChatSession& chat) {
  chat.recent.joined_before_ns = EpochNs(chat.door.io.clock->Now()) + kSecondNs;
}

void ShowRecentLines(ChatSession& chat) {
  if (!RecentOn(chat)) return;
  RecentRecord record;
  if (Status read = ReadRecent(*chat.door.io.fs, chat.door.door_dir, record); !read.ok()) {
    if (!chat.recent.read_failure_logged) {
      chat.recent.read_failure_logged = true;
      SysopLog(chat.door, "Recent lines not shown: " + read.text());
    }
    return;
  }
  if (record.cut) LogShownTextCut(chat, kRecentRecordName);
  RecentChoice choice;
  choice.max_entries = chat.door.sysop.RecentLines;
  choice.now_ns = EpochNs(chat.door.io.clock->Now());
  // Widened before multiplying: 30 minutes is already 1.8e12 ns, far beyond 32 bits.
  choice.max_age_ns = int64_t(chat.door.sysop.RecentMinutes) * kMinuteNs;
  choice.before_ns = chat.recent.joined_before_ns;
  choice.max_lines = kRecentScreenLines;
  std::vector<RecentEntry> chosen = ChooseRecent(record.entries, choice);
  // Leaves before the heading, so an empty choice prints nothing at all.
  if (chosen.empty()) return;
  ChatPrint(chat, kRecentHeading, 8);
  for (const RecentEntry& entry : chosen) {
    const std::string prefix = ClockPrefix(entry.stamp_ns);
    for (const std::string& line : entry.lines) {
      ChatPrint(chat, prefix, 8, false);
      ChatPrint(chat, line, 7);
    }
  }
  ChatRule(chat, '-', kRecentRuleWidth, 8);
  chat.recent.shown = std::move(chosen);
}

bool DropShownAtArrival(ChatSession& chat, const MessageFile& message) {
  std::vector<RecentEntry>& shown = chat.recent.shown;
  if (shown.empty()) return false;
  // Both as a caller may be shown them (the record's entries are read by
  // the same rule).
  const std::vector<std::string>& lines = message.lines;
  const int64_t stamp = message.stamp_ns;
  auto best = shown.end();
  for (auto it = shown.begin(); it != shown.end(); ++it) {
    const int64_t later = stamp - it->stamp_ns;
    // An entry stamped 14:00:00 matches a message stamped from 14:00:00 up to, but not including,
    // 14:00:01; an earlier stamp never matches.
    if (later < 0 || later >= kSecondNs || it->lines != lines) continue;
    // The same lines may have been shown twice within a second, so the nearest stamp wins.
    if (best == shown.end() || later < stamp - best->stamp_ns) best = it;
  }
  if (best == shown.end()) return false;
  // Each shown entry cancels one message only, so the same words said again still reach the
  // caller.
  shown.erase(best);
  RemoveMessage(chat, message);
  return true;
}

}  // namespace gabline
