/*
 * Turns the facts about a room into fixed-width text rows. Headings and node rows take their
 * column widths from the same constants and the same NameWidths split, so they line up at any one
 * width. Text that came from other programs goes through ShownField before Fit cuts or pads it,
 * because removing markup changes the length. RoomTableLines strings the pieces together into a
 * whole table, while the single-row functions can also be called one at a time.
 */
#include "monitor/room_table.h"

#include <algorithm>

#include "display/display.h"
#include "nodes/line_text.h"
#include "session/node_activity.h"
#include "terminal/text.h"

namespace gabline {
namespace {

// The columns of a node row at 80: the name and the alias get whatever a
// wider screen adds.
constexpr int kNodeWidth = 4;
constexpr int kNameWidth = 15;
constexpr int kAliasWidth = 14;
constexpr int kDoingWidth = 14;
constexpr int kIdleWidth = 5;
constexpr int kLeftWidth = 4;
constexpr int kLineWidth = 7;
constexpr int kTermWidth = 9;
// The sum is 50. With 15 for the name and 14 for the alias, a row is 79 characters, one short of
// an 80-column screen. A change to one width must keep that total, or rows no longer fit 80.
constexpr int kFixedWidth = kNodeWidth + kDoingWidth + kIdleWidth + kLeftWidth + kLineWidth +
                            kTermWidth + 7;  // and the blanks between the columns

// A bridge's rows: "Br50  #gabline       irc.example.net:6667 linked since ...", and
// below it who is in the channel, or why the link is down.
constexpr int kChannelWidth = 14;
constexpr int kServerWidth = 20;

// `text` cut or padded to `width` columns.
std::string Fit(const std::string& text, int width) {
  // A negative width counts as 0 here; cast straight to size_t it would become a huge length.
  // Bytes are counted as columns, which holds for CP437 but not for UTF-8.
  std::string out = text.substr(0, size_t(std::max(width, 0)));
  out.resize(size_t(std::max(width, 0)), ' ');
  return out;
}

std::string Right(const std::string& text, int width) {
  // Text that is too long keeps its first `width` characters, so the columns after it do not
  // shift.
  if (int(text.size()) >= width) return text.substr(0, size_t(width));
  return std::string(size_t(width) - text.size(), ' ') + text;
}

// The widths of the name and the alias on a screen `width` wide.
void NameWidths(int width, int& name, int& alias) {
  // Nothing is spare up to 80 columns, so a narrower screen still gets the 79-character row. At
  // 120 there are 40 spare: the name gets 35 and the alias 34. An odd spare column goes to the
  // alias.
  const int spare = std::max(width - 1 - kFixedWidth - kNameWidth - kAliasWidth, 0);
  name = kNameWidth + spare / 2;
  alias = kAliasWidth + spare - spare / 2;
}

}  // namespace

std::string ShownField(const std::string& text) {
  // A control code shows as "?": what another program planted stays visible
  // for what it is, and can do nothing to the sysop's terminal.
  std::string shown = MarkupShownText(text);
  // Swaps byte for byte, so the length stays the same. The cast matters where char is signed:
  // CP437 letters above 127 would be negative there, test as below 32 and turn into "?".
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return shown;
}

int IdleSecondsNow(const NodeFacts& node, int64_t now_ms) {
  if (!node.live) return 0;
  // A clock reading earlier than the status counts as no time passed. The sum is made in 64 bits
  // and capped at the largest int, so a huge reported idle time cannot wrap to a negative one.
  const int64_t since = std::max<int64_t>(now_ms - node.status_ms, 0) / 1000;
  return int(std::min<int64_t>(int64_t(node.status.idle_seconds) + since, 0x7FFFFFFF));
}

std::string IdleText(int seconds) {
  // Seconds are dropped, not rounded: 59 gives "0m", and 3900 gives 65 minutes, shown as "1h05".
  const int minutes = std::max(seconds, 0) / 60;
  if (minutes < 60) return std::to_string(minutes) + "m";
  return std::to_string(minutes / 60) + "h" + TwoDigits(minutes % 60);
}

std::string SinceText(int64_t epoch_seconds, const LocalTime& now) {
  // LocalTimeAt takes nanoseconds, while the link state holds seconds.
  const LocalTime t = LocalTimeAt(epoch_seconds * 1'000'000'000);
  std::string text = TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
  // The calendar date decides, not the hours passed: 23:59 yesterday gets its date even when read
  // just after midnight. The year is compared but not shown.
  if (t.year != now.year || t.month != now.month || t.day != now.day)
    text = TwoDigits(t.month) + "-" + TwoDigits(t.day) + " " + text;
  return text;
}

std::string TerminalText(const MonitorStatus& status) {
  return std::string(status.ansi ? "ANSI" : "text") + (status.utf8 ? "/UTF8" : "/437");
}

std::string NodeHeading(const TableFrame& frame) {
  int name = 0, alias = 0;
  NameWidths(frame.width, name, alias);
  return Fit("Node", kNodeWidth) + " " + Fit(frame.show_private ? "Name" : "", name) + " " +
         Fit("Alias", alias) + " " + Fit("Doing", kDoingWidth) + " " + Right("Idle", kIdleWidth) +
         " " + Right(frame.show_private ? "Left" : "", kLeftWidth) + " " + Fit("Line", kLineWidth) +
         " " + Fit("Term", kTermWidth);
}

std::string NodeRow(const NodeFacts& node, const TableFrame& frame) {
  int name = 0, alias = 0;
  NameWidths(frame.width, name, alias);
  const MonitorStatus& s = node.status;
  // Private columns are left blank, not taken out, here and in NodeHeading, so the columns after
  // them stay in place. A node that is not live has its status fields passed over, and its row
  // shows just the number, the alias and "(no word)".
  const std::string real = frame.show_private && node.live ? ShownField(s.name) : "";
  const std::string doing =
      node.live ? std::string(NamesOf(ActivityOfByte(s.activity)).text) : "(no word)";
  const std::string idle = node.live ? IdleText(IdleSecondsNow(node, frame.now_ms)) : "";
  const std::string left = frame.show_private && node.live ? std::to_string(s.minutes_left) : "";
  const std::string line = node.live ? std::string(NamesOf(LineTypeOfByte(s.line)).text) : "";
  const std::string term = node.live ? TerminalText(s) : "";
  return Right(std::to_string(node.node), kNodeWidth) + " " + Fit(real, name) + " " +
         Fit(ShownField(node.alias), alias) + " " + Fit(doing, kDoingWidth) + " " +
         Right(idle, kIdleWidth) + " " + Right(left, kLeftWidth) + " " + Fit(line, kLineWidth) +
         " " + Fit(term, kTermWidth);
}

std::string BridgeHeading(const TableFrame& frame) {
  return Fit("Bridge", kNodeWidth + 2) + Fit("Channel", kChannelWidth) + " " +
         Fit("Server", kServerWidth) + " Link";
}

std::vector<std::string> BridgeRows(const BridgeFacts& bridge, const TableFrame& frame) {
  const LinkStateFields& link = bridge.link;
  // `below` stays empty for a bridge that has ended, and that is what makes the result one row
  // instead of two. The link's last known state is not shown then, since it may no longer hold.
  std::string state = "not running (the bridge has ended)", below;
  if (bridge.running) {
    state = std::string(link.linked ? "linked" : "DOWN") + " since " +
            SinceText(link.since, frame.now) + ", " + std::to_string(link.waiting) + " waiting";
    if (!link.linked) {
      below = "why: " + ShownField(link.reason);
    } else {
      below = std::to_string(link.name_count) + " in the channel";
      // The first name follows ": " and the later ones a blank; with no names listed, neither is
      // written.
      const char* sep = ": ";
      for (const std::string& name : link.names) {
        below += sep + ShownField(name);
        sep = " ";
      }
      // The count can be larger than the list of names: 3 in the channel with "al" and "bo" listed
      // ends in " ...".
      if (link.name_count > int(link.names.size())) below += " ...";
    }
  }
  const size_t width = size_t(std::max(frame.width - 1, 0));
  std::vector<std::string> rows{Fit("Br" + std::to_string(bridge.node), kNodeWidth + 2) +
                                Fit(ShownField(link.channel), kChannelWidth) + " " +
                                Fit(ShownField(link.server), kServerWidth) + " " + state};
  if (!below.empty()) rows.push_back(std::string(kNodeWidth + 2, ' ') + below);
  // Cut last, on the finished row, since the state text and the list of names have no fixed width.
  // At 80 columns a row keeps at most 79 characters.
  for (std::string& row : rows) row = row.substr(0, width);
  return rows;
}

std::vector<std::string> RoomTableLines(const RoomFacts& room, const TableFrame& frame) {
  std::vector<std::string> lines;
  if (room.partial)
    lines.push_back(
        "Partial: this account cannot reach the nodes' monitor sockets; the rows say what the "
        "presence files say.");
  lines.push_back(NodeHeading(frame));
  if (room.nodes.empty()) lines.push_back("   (no caller)");
  for (const NodeFacts& node : room.nodes) lines.push_back(NodeRow(node, frame));
  if (!room.bridges.empty()) {
    lines.push_back("");
    lines.push_back(BridgeHeading(frame));
    for (const BridgeFacts& bridge : room.bridges)
      for (std::string& row : BridgeRows(bridge, frame)) lines.push_back(std::move(row));
  }
  if (room.recent_on) {
    lines.push_back("");
    lines.push_back("Recent public lines");
    for (const std::string& line : room.recent) lines.push_back(ShownField(line));
  }
  // Padding at the end of a row is of no use in printed output, so it goes here and not in
  // NodeRow, whose full width the live view still gets.
  for (std::string& line : lines) line = RTrim(line);
  return lines;
}

}  // namespace gabline
