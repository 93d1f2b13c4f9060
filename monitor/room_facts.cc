/*
 * Turns the names and files of the door directory into the facts of the room. LookAtDirectory
 * reads the disk and fills a DirectoryLook; CombineFacts reads no file and joins that look with
 * the nodes' own answers. Its other two arguments have the form of what NodeWatches gives as Live
 * and unreachable, once Follow has had the look's sockets.
 */
#include "monitor/room_facts.h"

#include <algorithm>
#include <cctype>

#include "display/display.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/recent_record.h"
#include "settings/sysop_settings_file.h"
#include "sys/node_lock_file.h"
#include "terminal/text.h"

namespace gabline {
namespace {

// A presence file holds a line or two; anything bigger is none.
constexpr size_t kPresenceLimit = 4096;

// The number in `digits` (1 to 5 digits, no leading zero), or 0.
int NumberOf(std::string_view digits) {
  // Five digits keep n at 99999 or less, so it cannot overflow. Refusing a leading zero leaves one
  // spelling per number: "05" gives 0.
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The room's last public lines as they show, from RECENT.DAT.
std::vector<std::string> RecentShown(FileSystem& fs, const std::string& dir) {
  std::string data;
  if (fs.ReadNodeFile(dir + "/" + kRecentRecordName, data, kRecentReadLimit) != 0) return {};
  std::vector<std::string> shown;
  for (const RecentEntry& entry : ParseRecentRecord(data).entries)
    for (const std::string& line : entry.lines) shown.push_back(MarkupShownText(line));
  // Cut from the front, so the newest stay; it counts lines, not entries, and may split an entry.
  if (shown.size() > kRecentShown) shown.erase(shown.begin(), shown.end() - kRecentShown);
  return shown;
}

}  // namespace

int NodeOfSocketName(const std::string& name) {
  const std::string upper = Upper(name);
  // 8 is "MON", one digit and ".SCK"; the lengths taken off below rely on it. "MON12.SCK" has 9
  // characters, so 9 - 7 = 2 digits are read from position 3.
  if (upper.size() < 8 || !StartsWith(upper, "MON") ||
      upper.compare(upper.size() - 4, 4, ".SCK") != 0) {
    return 0;
  }
  return NumberOf(std::string_view(upper).substr(3, upper.size() - 7));
}

int NodeOfPresenceName(const std::string& name) {
  const std::string upper = Upper(name);
  if (!StartsWith(upper, "NOD.")) return 0;
  const int node = NumberOf(std::string_view(upper).substr(4));
  return node <= kScanNodes ? node : 0;
}

bool NameConcernsTheRoom(std::string_view name) {
  const std::string n(name);
  return NodeOfPresenceName(n) > 0 || NodeOfSocketName(n) > 0 || Upper(n) == kRecentRecordName ||
         Upper(n) == kSysopSettingsName;
}

DirectoryLook LookAtDirectory(FileSystem& fs, const std::string& dir) {
  DirectoryLook look;
  std::vector<std::string> names;
  look.error = fs.ListDir(dir, names);
  if (look.error != 0) return look;
  // Of "NOD.5" and "nod.5" side by side the capital spelling is read first and wins if valid,
  // whatever order the listing had.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (int node = NodeOfSocketName(name); node > 0) look.sockets.insert(node);
    const int node = NodeOfPresenceName(name);
    if (node == 0 || look.presence.count(node) != 0) continue;
    std::string data;
    // Never through a link or from a FIFO, as every node reads them.
    if (fs.ReadNodeFile(dir + "/" + name, data, kPresenceLimit) != 0) continue;
    std::vector<std::string> lines = SplitLines(data);
    if (lines.size() > 2) lines.resize(2);
    const PresenceFile file = ParsePresenceFile(lines);
    if (!file.valid) continue;
    look.presence[node] = file;
    // A lock found free marks the node gone; any other answer leaves it as running.
    if (fs.TestLock(dir + "/" + NodeLockName(node)) == LockState::kFree) look.gone.insert(node);
  }
  const SysopSettingsReading settings = ReadSysopSettings(fs, dir);
  look.recent_on = settings.settings.RecentLines > 0;
  if (look.recent_on) look.recent = RecentShown(fs, dir);
  return look;
}

RoomFacts CombineFacts(const DirectoryLook& look, const std::map<int, NodeFacts>& live,
                       const std::set<int>& unreachable) {
  RoomFacts room;
  room.recent_on = look.recent_on;
  room.recent = look.recent;
  // Starts from the live nodes, so one with no presence file yet keeps its row.
  std::map<int, NodeFacts> rows = live;
  for (const auto& [node, file] : look.presence) {
    // An ended bridge stays in the list with running false, while an ended node is left out below.
    if (file.has_link) {
      room.bridges.push_back({node, file.presence.alias, file.link, look.gone.count(node) == 0});
      continue;
    }
    const bool answered = live.count(node) != 0;
    // A presence file a session that ended left: nobody is there.
    if (!answered && (look.gone.count(node) != 0 || unreachable.count(node) == 0)) continue;
    // Finds the live row or makes a new one; its status and `live` are left as they are.
    NodeFacts& row = rows[node];
    row.node = node;
    row.present = true;
    row.alias = file.presence.alias;
    row.from = file.presence.city;
    if (!answered) room.partial = true;
  }
  // A live node with no presence file gets its number here, from its key; the map's order makes
  // the numbers rise.
  for (auto& [node, row] : rows) {
    row.node = node;
    room.nodes.push_back(row);
  }
  return room;
}

}  // namespace gabline
