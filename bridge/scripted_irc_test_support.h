// The test double of the bridge's IRC connection: a scripted server. Tests
// queue the lines the server "sends", read back what the bridge sent, and
// make the connection fail or refuse to open. And the settings of a test
// bridge.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "sys/irc_connection.h"

namespace gabline::testing {

// The settings of a test bridge: node `node` of "Board One", #gabline on
// irc.test as boardone, reconnecting after 5 s, sending without pause.
inline BridgeConfig TestBridgeConfig(int node, int queue_lines) {
  BridgeConfig config;
  config.server.host = "irc.test";
  config.channel = "#gabline";
  config.nick = "boardone";
  config.node = node;
  config.bbs_name = "Board One";
  config.send_burst = 100;
  config.send_interval_ms = 0;
  config.reconnect_seconds = 5;
  config.queue_lines = queue_lines;
  return config;
}

struct ScriptedIrcServer {
  std::deque<std::string> to_bridge;  // lines the bridge receives next
  std::vector<std::string> sent;      // every line the bridge sent
  bool refuse_open = false;           // Open fails
  bool drop_link = false;             // the next Receive reports a closed link
  bool never_reads = false;           // the server takes no bytes (Unsent grows)
  int opens = 0;
  bool open = false;
  size_t unsent = 0;

  // What the bridge sent since the last call.
  std::vector<std::string> TakeSent() {
    std::vector<std::string> out;
    out.swap(sent);
    return out;
  }
  // The usual greeting and the join of `nick` to `channel`.
  void Welcome(const std::string& nick, const std::string& channel,
               const std::string& others = "alice") {
    to_bridge.push_back(":irc.test 001 " + nick + " :Welcome");
    to_bridge.push_back(":" + nick + "!u@h JOIN " + channel);
    to_bridge.push_back(":irc.test 353 " + nick + " = " + channel + " :" + nick + " " + others);
    to_bridge.push_back(":irc.test 366 " + nick + " " + channel + " :End of NAMES list");
  }
};

class ScriptedIrcConnection : public IrcConnection {
 public:
  explicit ScriptedIrcConnection(ScriptedIrcServer& server) : s_(server) {}
  Status Open() override {
    ++s_.opens;
    if (s_.refuse_open) return Status::Failure("connection refused");
    s_.open = true;
    return Status();
  }
  WaitHandle Handle() const override { return {}; }
  void SendLine(const std::string& line) override {
    if (s_.never_reads) {
      s_.unsent += line.size() + 2;
    } else {
      s_.sent.push_back(line);
    }
  }
  Status Flush() override { return Status(); }
  size_t Unsent() const override { return s_.unsent; }
  Status Receive(std::vector<std::string>& lines) override {
    if (s_.drop_link) {
      s_.drop_link = false;
      s_.open = false;
      return Status::Failure("the server closed the connection");
    }
    while (!s_.to_bridge.empty()) {
      lines.push_back(s_.to_bridge.front());
      s_.to_bridge.pop_front();
    }
    return Status();
  }
  // A closed connection forgets what it had queued, as the real one does.
  void Close() override {
    s_.open = false;
    s_.unsent = 0;
  }

 private:
  ScriptedIrcServer& s_;
};

}  // namespace gabline::testing
