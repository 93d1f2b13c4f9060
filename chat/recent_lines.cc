#include "chat/recent_lines.h"

#include <cstdio>

#include "chat/chat_io.h"
#include "chat/chat_text.h"
#include "door/door_exit.h"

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

void LogLeftOut(ChatSession& chat, const Status& why) {
  ++chat.recent.left_out;
  if (chat.recent.left_out_logged) return;
  chat.recent.left_out_logged = true;
  SysopLog(chat.door, "Recent lines: a line was left out of " + std::string(kRecentRecordName) +
                          " (" + why.text() + "); further ones this session are only counted");
}

}  // namespace

RecentPlace RecentPlaceOf(Door& door) {
  return RecentPlace{*door.io.fs, door.io.locks ? *door.io.locks : DefaultFileLocks(),
                     *door.io.clock, door.door_dir};
}

void KeepSaid(ChatSession& chat, int64_t stamp_ns, const std::vector<std::string>& lines) {
  if (!RecentOn(chat)) return;
  RecentEntry entry{stamp_ns, chat.Node(), lines};
  try {
    RecentWrite done = RecentWrite::kAppended;
    const Status kept =
        AppendRecent(RecentPlaceOf(chat.door), entry, std::to_string(chat.Node()), done);
    if (!kept.ok()) {
      LogLeftOut(chat, kept);
    } else if (done == RecentWrite::kHealed && !chat.recent.healed_logged) {
      chat.recent.healed_logged = true;
      SysopLog(chat.door, std::string("Recent lines: ") + kRecentRecordName +
                              " held lines that belong to no entry; it was written anew "
                              "without them");
    }
  } catch (const std::exception&) {
    // The line has reached everybody; a record that fails costs only itself.
    ++chat.recent.left_out;
  }
}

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
  RecentChoice choice;
  choice.max_entries = chat.door.sysop.RecentLines;
  choice.now_ns = EpochNs(chat.door.io.clock->Now());
  choice.max_age_ns = int64_t(chat.door.sysop.RecentMinutes) * kMinuteNs;
  choice.before_ns = chat.recent.joined_before_ns;
  choice.max_lines = kRecentScreenLines;
  std::vector<RecentEntry> chosen = ChooseRecent(record.entries, choice);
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

bool DropShownAtArrival(ChatSession& chat, const std::string& path, const std::string& data) {
  std::vector<RecentEntry>& shown = chat.recent.shown;
  if (shown.empty()) return false;
  FileInfo info;
  if (chat.door.io.fs->Stat(path, info) != 0 || !info.exists) return false;
  const std::vector<std::string> lines = SplitLines(data);
  auto best = shown.end();
  for (auto it = shown.begin(); it != shown.end(); ++it) {
    const int64_t later = info.mtime_ns - it->stamp_ns;
    if (later < 0 || later >= kSecondNs || it->lines != lines) continue;
    if (best == shown.end() || later < info.mtime_ns - best->stamp_ns) best = it;
  }
  if (best == shown.end()) return false;
  shown.erase(best);
  chat.door.io.fs->Remove(path);
  return true;
}

}  // namespace gabline
