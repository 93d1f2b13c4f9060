// The room as the sysop reads it, one row per node and per bridge, in
// columns that fit 80 and grow with a wider screen: the live view and
// gabline STATUS print the same rows. Rows are CP437 text; what came from
// other programs has its colour markup left out and its control codes
// shown as "?" before it is laid out, so nobody's alias can move the cursor
// or colour the row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "monitor/room_facts.h"
#include "sys/clock.h"

namespace gabline {

// What a table is laid out for.
struct TableFrame {
  int width = 80;
  int64_t now_ms = 0;        // the monotonic clock: idle times grow from a status's moment
  LocalTime now;             // the time of day: "since" times of today show the time alone
  bool show_private = true;  // false (--public): no real name, no time left
};

std::string NodeHeading(const TableFrame& frame);
std::string NodeRow(const NodeFacts& node, const TableFrame& frame);
std::string BridgeHeading(const TableFrame& frame);
// A bridge's row, and a second with the names in the channel (linked) or
// why the link is down.
std::vector<std::string> BridgeRows(const BridgeFacts& bridge, const TableFrame& frame);

// The idle seconds of a live node now: what it said, plus the time since.
int IdleSecondsNow(const NodeFacts& node, int64_t now_ms);
// "0m", "12m", "2h05": idle time in whole minutes.
std::string IdleText(int seconds);
// When a link came up or went down: "14:02" today, "06-14 14:02" before.
std::string SinceText(int64_t epoch_seconds, const LocalTime& now);
// The terminal of a live node: "ANSI/437", "text/UTF8".
std::string TerminalText(const MonitorStatus& status);

// Text from another program as a row shows it: colour markup left out,
// control codes as "?".
std::string ShownField(const std::string& text);

// The whole table as text lines (headings, rows, the recent lines and a
// note when the facts are partial), for gabline STATUS.
std::vector<std::string> RoomTableLines(const RoomFacts& room, const TableFrame& frame);

}  // namespace gabline
