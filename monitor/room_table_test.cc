/*
 * Checks the row functions on hand-made facts, with every clock value given by the test so that
 * idle and "since" times come out the same on each run. Live builds a node with a full status,
 * which the row tests then vary. The later tests cover hostile text, time formats, the three
 * states of a bridge, and the assembled table.
 */
#include "monitor/room_table.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

NodeFacts Live(int node, const std::string& alias, uint8_t activity) {
  NodeFacts n;
  n.node = node;
  n.present = true;
  n.alias = alias;
  n.live = true;
  n.status.name = "Bob Smith";
  n.status.minutes_left = 57;
  n.status.extended = true;
  n.status.activity = activity;
  n.status.idle_seconds = 125;
  n.status.line = 3;
  n.status.ansi = true;
  // The status came at 1000 ms, with 125 idle seconds already on it; the tests measure growth from
  // that moment.
  n.status_ms = 1000;
  return n;
}

TEST(RoomTable, ANodeRowFitsEveryWidthAndShowsWhatTheNodeSaid) {
  TableFrame frame;
  frame.now_ms = 1000 + 60'000;  // a minute after the status came
  for (int width : {80, 120, 200}) {
    frame.width = width;
    const std::string row = NodeRow(Live(12, "Bob", 4), frame);
    EXPECT_LT(int(row.size()), width) << width;
    // Heading and row must be equally long at each width, which shows that both split the spare
    // columns alike.
    EXPECT_EQ(NodeHeading(frame).size(), row.size()) << width;
    EXPECT_NE(row.find("Bob Smith"), std::string::npos);
    // These 14 characters fill the activity column exactly, so a narrower column would cut the
    // text and fail here.
    EXPECT_NE(row.find("typing private"), std::string::npos);
    // 125 + 60 is 185 seconds, which is 3 whole minutes.
    EXPECT_NE(row.find(" 3m "), std::string::npos);  // 125 s then, and a minute since
    EXPECT_NE(row.find(" 57 "), std::string::npos);
    EXPECT_NE(row.find("socket"), std::string::npos);
    EXPECT_NE(row.find("ANSI/437"), std::string::npos);
  }
  frame.width = 80;
  frame.show_private = false;
  const std::string open = NodeRow(Live(12, "Bob", 2), frame);
  EXPECT_EQ(open.find("Bob Smith"), std::string::npos);
  EXPECT_EQ(open.find(" 57 "), std::string::npos);
}

TEST(RoomTable, WhatOtherProgramsWroteCannotMoveTheCursorOrColourTheRow) {
  TableFrame frame;
  // Markup signs are mixed with an escape sequence and a bell. The "~" and "|" signs vanish, while
  // each control code becomes one "?", leaving 8 characters that fit the alias column uncut.
  NodeFacts n = Live(3, "~B~\x1b[2J|ob|\x07", 2);
  // 14 characters long, so the closing "?" still fits in the 15-column name.
  n.status.name = "Evil\x1b]0;owned\x07";
  const std::string row = NodeRow(n, frame);
  for (char c : row) EXPECT_GE(static_cast<unsigned char>(c), 32) << row;
  EXPECT_NE(row.find("B?[2Job?"), std::string::npos) << row;
  EXPECT_NE(row.find("Evil?]0;owned?"), std::string::npos) << row;
}

TEST(RoomTable, TimesAndBridges) {
  EXPECT_EQ(IdleText(0), "0m");
  EXPECT_EQ(IdleText(59), "0m");
  EXPECT_EQ(IdleText(3599), "59m");
  EXPECT_EQ(IdleText(3600 + 5 * 60), "1h05");
  const LocalTime now{2026, 6, 15, 16, 0, 0, 1};
  // EpochNs gives nanoseconds, and SinceText expects seconds.
  const int64_t today = EpochNs(LocalTime{2026, 6, 15, 14, 2, 0, 1}) / 1'000'000'000;
  // Only about 16 hours before `now`, yet on the previous date, so the date must appear.
  const int64_t before = EpochNs(LocalTime{2026, 6, 14, 23, 59, 0, 0}) / 1'000'000'000;
  EXPECT_EQ(SinceText(today, now), "14:02");
  EXPECT_EQ(SinceText(before, now), "06-14 23:59");

  TableFrame frame;
  frame.now = now;
  BridgeFacts up{
      50, "#gabline", {true, today, 0, "irc.test:6667", "#gabline", 3, {"al", "bo"}, ""}};
  std::vector<std::string> rows = BridgeRows(up, frame);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("#gabline"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("irc.test:6667"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("linked since 14:02, 0 waiting"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("3 in the channel: al bo ..."), std::string::npos) << rows[1];
  BridgeFacts down{
      50, "#gabline", {false, today, 4, "irc.test:6667", "#gabline", 0, {}, "refused"}};
  rows = BridgeRows(down, frame);
  EXPECT_NE(rows[0].find("DOWN since 14:02, 4 waiting"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("why: refused"), std::string::npos) << rows[1];
  // The link fields stay as they were, so this shows that `running` is looked at before them.
  down.running = false;
  rows = BridgeRows(down, frame);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("not running"), std::string::npos);
  for (const std::string& row : BridgeRows(up, frame)) EXPECT_LT(row.size(), 80u);
}

TEST(RoomTable, TheWholeTableSaysWhenItIsPartial) {
  RoomFacts room;
  NodeFacts n;
  n.node = 4;
  n.present = true;
  n.alias = "Ann";
  room.nodes.push_back(n);
  room.partial = true;
  const std::vector<std::string> lines = RoomTableLines(room, TableFrame{});
  // The note, the heading and one node row; a room without bridges adds no blank line or bridge
  // heading.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Partial:", 0), 0u);
  EXPECT_NE(lines[2].find("Ann"), std::string::npos);
  EXPECT_NE(lines[2].find("(no word)"), std::string::npos);
  // back() needs a line that is not empty, which holds because this room produces no blank
  // separator lines.
  for (const std::string& line : lines) EXPECT_NE(line.back(), ' ');
}

}  // namespace
}  // namespace gabline
