/*
 * Pins the JSON text that RoomJson builds for one hand-made room: a live node, a node with no
 * status, and a bridge whose link is down. The same facts are rendered twice, with the private
 * flag on and then off. The checks search for fragments of the text, so key order and spelling are
 * fixed inside each fragment.
 */
#include "monitor/room_json.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(RoomJson, TheFieldsOfVersionOneAndNothingPrivateWhenPublic) {
  RoomFacts room;
  NodeFacts n;
  n.node = 3;
  n.present = true;
  n.alias = "B\"o\x1b[2Jb";
  n.from = "Caf\x82";
  n.live = true;
  n.status.name = "Bob Smith";
  n.status.minutes_left = 57;
  n.status.activity = 7;
  n.status.idle_seconds = 5;
  n.status.line = 4;
  n.status.utf8 = true;
  n.status_ms = 0;
  room.nodes.push_back(n);
  NodeFacts partial;
  partial.node = 8;
  partial.alias = "Ann";
  room.nodes.push_back(partial);
  room.bridges.push_back(
      {50, "#gabline", {false, 9, 2, "irc.test:6667", "#gabline", 1, {"al"}, "refused"}});
  const LocalTime now{2026, 6, 15, 16, 0, 5, 1};
  const std::string json = RoomJson(room, now, 2000, true);
  EXPECT_EQ(json.rfind("{\"version\":1,\"time\":\"2026-06-15T16:00:05\",\"partial\":false,", 0), 0u)
      << json;
  // Control codes show as "?" wherever the room is shown; the quote escaped.
  EXPECT_NE(json.find("\"alias\":\"B\\\"o?[2Jb\""), std::string::npos) << json;
  // Byte 0x82 is an accented e in CP437; the JSON carries it as the two UTF-8 bytes C3 A9.
  EXPECT_NE(json.find("\"from\":\"Caf\xc3\xa9\""), std::string::npos);
  EXPECT_NE(json.find("\"name\":\"Bob Smith\",\"minutes_left\":57"), std::string::npos);
  // Idle time is brought up to the moment of output: 5 seconds reported at status_ms 0, plus the
  // 2000 ms since, gives 7.
  EXPECT_NE(json.find("\"activity\":\"sysop_chat\",\"idle_seconds\":7,\"line\":\"serial\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"charset\":\"utf-8\""), std::string::npos);
  // A node that is not live is written with these four keys alone, and nothing from its status.
  EXPECT_NE(json.find("{\"node\":8,\"alias\":\"Ann\",\"from\":\"\",\"live\":false}"),
            std::string::npos);
  EXPECT_NE(json.find("\"linked\":false"), std::string::npos);
  EXPECT_NE(json.find("\"reason\":\"refused\",\"waiting\":2,\"name_count\":1,\"names\":[\"al\"]"),
            std::string::npos);
  EXPECT_EQ(json.find("\"recent\""), std::string::npos);

  const std::string open = RoomJson(room, now, 2000, false);
  EXPECT_EQ(open.find("Bob Smith"), std::string::npos);
  EXPECT_EQ(open.find("minutes_left"), std::string::npos);
}

}  // namespace
}  // namespace gabline
