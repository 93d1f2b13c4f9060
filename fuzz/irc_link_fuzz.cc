// The bridge on any messages from an IRC server: whole lines handed to its
// link through the scripted server (bridge/scripted_irc_test_support.h),
// through the link's table of replies, its bounds and the bridge's
// publishing of what the channel says, on a clock that moves. Whatever
// arrives: nothing crashes or reads past a message's parameters, what
// waits for the server stays within its bound, no line sent to the server
// holds a line end or a NUL, and every message a node gets is text within
// the bounds of what is shown.
#include "bridge/bridge.h"
#include "bridge/scripted_irc_test_support.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "nodes/line_shapes.h"
#include "nodes/line_text.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "nodes/shown_text.h"
#include "sys/irc_line_buffer.h"

namespace gabline::fuzz {
namespace {

constexpr int kNode = 50;

// What the bridge sent the server and published to node 3 keeps its
// promises.
void Check(FuzzDoor& fd, testing::ScriptedIrcServer& server) {
  Require(server.unsent <= IrcLink::kMaxUnsent);
  for (const std::string& line : server.TakeSent())
    Require(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  NodeSession reader(fd.door);
  for (const std::string& name : FindAll(reader, "PU*.3")) {
    std::string data;
    Require(fd.door.io.fs->ReadNodeFile(reader.Path(name), data, kMaxMessageBytes) == 0);
    const ShownLines shown = MessageLines(data);
    Require(!shown.cut && shown.lines == SplitLines(data) && !shown.lines.empty());
    fd.door.io.fs->Remove(reader.Path(name));
  }
}

int IrcLinkOne(const uint8_t* data, size_t size) {
  ClearScratch();
  FuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  const int64_t step_ms = int64_t(in.Byte()) * 250;
  FuzzDoor fd;
  fd.door.session.NodeNumber = kNode;
  fd.door.sysop.RecentLines = 5;
  NodeSession node(fd.door);
  WritePresenceFile(node, "#gabline");
  WriteScratch("NOD.3", PresenceLine(3, "Ann", "Town") + "\r\n");
  BridgeConfig config = testing::TestBridgeConfig(kNode, 10);
  config.sysop_name = "Sam Sysop";
  testing::ScriptedIrcServer server;
  server.never_reads = (flags & 1) != 0;
  if (flags & 2) server.Welcome("boardone", "#gabline");
  Bridge bridge(node, config, std::make_unique<testing::ScriptedIrcConnection>(server));
  bridge.Pass(true);
  // A local line now and then, for the link to send (or to hold back).
  if (flags & 4) WriteScratch("PU143000.50", JoinCrLf({PublicHeader(3, "Ann"), "to the channel"}));
  const std::string_view rest = in.Rest();
  size_t pos = 0;
  int lines = 0;
  while (pos < rest.size()) {
    const size_t lf = rest.find('\n', pos);
    const size_t end = lf == std::string_view::npos ? rest.size() : lf;
    // Cut as the connection's line buffer cuts a line.
    server.to_bridge.emplace_back(rest.substr(pos, std::min(end - pos, IrcLineBuffer::kMaxLine)));
    pos = end + 1;
    if (++lines % 16 == 0) {
      fd.clock.Advance(step_ms);
      bridge.Pass(lines % 64 == 0);
      Check(fd, server);
    }
  }
  fd.clock.Advance(step_ms);
  bridge.Pass(true);
  Check(fd, server);
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(irc_link, gabline::fuzz::IrcLinkOne)
