/*
 * Builds the room's JSON text from the inside out: NodeJson and BridgeJson make one object each,
 * and RoomJson sets them in arrays within the outer object. JsonObject and JsonArray just join
 * pieces, so a value handed to them must be finished JSON. Texts from the room go through
 * ShownField and then JsonString.
 */
#include "monitor/room_json.h"

#include <cstdio>

#include "monitor/room_table.h"
#include "session/node_activity.h"
#include "terminal/json_text.h"

namespace gabline {
namespace {

// 19 characters with no time zone; the remainders bound the width of each number, so the text fits
// in 32 bytes.
std::string IsoTime(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

// "key": value, the pairs of one object.
class JsonObject {
 public:
  // `key` is quoted here, but `value` goes in as it comes: a bare text would break the object. The
  // first pair opens the brace.
  JsonObject& Add(const char* key, const std::string& value) {
    text_ += (text_.empty() ? "{" : ",") + JsonString(key) + ":" + value;
    return *this;
  }
  std::string Done() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

std::string JsonArray(const std::vector<std::string>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
  return text + "]";
}

std::string NodeJson(const NodeFacts& node, int64_t now_ms, bool show_private) {
  JsonObject o;
  o.Add("node", JsonNumber(node.node))
      .Add("alias", JsonString(ShownField(node.alias)))
      .Add("from", JsonString(ShownField(node.from)))
      .Add("live", JsonBool(node.live));
  // Without an answer `status` holds defaults, which would read as facts, so the object ends here.
  if (!node.live) return o.Done();
  const MonitorStatus& s = node.status;
  if (show_private) {
    o.Add("name", JsonString(ShownField(s.name))).Add("minutes_left", JsonNumber(s.minutes_left));
  }
  o.Add("activity", JsonString(NamesOf(ActivityOfByte(s.activity)).key))
      .Add("idle_seconds", JsonNumber(IdleSecondsNow(node, now_ms)))
      .Add("line", JsonString(NamesOf(LineTypeOfByte(s.line)).key))
      .Add("ansi", JsonBool(s.ansi))
      .Add("charset", JsonString(s.utf8 ? "utf-8" : "cp437"));
  return o.Done();
}

std::string BridgeJson(const BridgeFacts& bridge) {
  const LinkStateFields& link = bridge.link;
  std::vector<std::string> names;
  for (const std::string& name : link.names) names.push_back(JsonString(ShownField(name)));
  // The file of an ended bridge may still say linked, so `running` overrides it and the reason is
  // replaced; since and waiting stay as the file gives them. The factor turns seconds into
  // nanoseconds: 2 becomes 2'000'000'000.
  return JsonObject()
      .Add("node", JsonNumber(bridge.node))
      .Add("channel", JsonString(ShownField(link.channel)))
      .Add("server", JsonString(ShownField(link.server)))
      .Add("running", JsonBool(bridge.running))
      .Add("linked", JsonBool(bridge.running && link.linked))
      .Add("since", JsonString(IsoTime(LocalTimeAt(link.since * 1'000'000'000))))
      .Add("since_epoch", JsonNumber(link.since))
      .Add("reason", JsonString(bridge.running ? ShownField(link.reason) : "the bridge has ended"))
      .Add("waiting", JsonNumber(link.waiting))
      .Add("name_count", JsonNumber(link.name_count))
      .Add("names", JsonArray(names))
      .Done();
}

}  // namespace

std::string RoomJson(const RoomFacts& room, const LocalTime& now, int64_t now_ms,
                     bool show_private) {
  std::vector<std::string> nodes, bridges, recent;
  for (const NodeFacts& node : room.nodes) nodes.push_back(NodeJson(node, now_ms, show_private));
  for (const BridgeFacts& bridge : room.bridges) bridges.push_back(BridgeJson(bridge));
  JsonObject o;
  o.Add("version", JsonNumber(kRoomJsonVersion))
      .Add("time", JsonString(IsoTime(now)))
      .Add("partial", JsonBool(room.partial))
      .Add("nodes", JsonArray(nodes))
      .Add("bridges", JsonArray(bridges));
  // With recent lines on but none said yet, the key is there with an empty array; with them off it
  // is absent.
  if (room.recent_on) {
    for (const std::string& line : room.recent) recent.push_back(JsonString(ShownField(line)));
    o.Add("recent", JsonArray(recent));
  }
  return o.Done();
}

}  // namespace gabline
