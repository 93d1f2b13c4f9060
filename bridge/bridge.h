// The bridge between the door directory and an IRC channel: one more node
// of the chat that speaks the node files. What local callers say in public
// (lines and actions) reaches it as message files and goes to the channel;
// what the channel says is published to every present node like any public
// message, under a header that names the speaker and where they are. Lines
// it published itself never reach it (it does not deliver to its own
// node), and lines another bridge published are never sent out, so nothing
// goes round in circles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/irc_link.h"
#include "bridge/send_queue.h"
#include "nodes/line_shapes.h"
#include "nodes/message_intake.h"
#include "nodes/node_session.h"
#include "sys/event_wait.h"
#include "sys/wait_handle.h"

namespace gabline {

// The longest protocol text of one line sent: well inside the 512 bytes of
// a line as servers relay it, with their prefix before it.
inline constexpr size_t kMaxNetworkTextBytes = 400;

class Bridge {
 public:
  // How often the bridge searches its node's messages when nothing woke it.
  static constexpr int64_t kSearchMs = 2000;
  // How often a queue waiting for the link is reported in the sysop log.
  static constexpr int64_t kQueueReportMs = 30000;
  // The presence file tells the link's state at most this often (a link
  // that comes up or goes down is told at once): every rewrite wakes every
  // node's watch.
  static constexpr int64_t kLinkStateMs = 1000;

  // `node` is the bridge's node, already holding its lock and presence.
  Bridge(NodeSession& node, const BridgeConfig& config, std::unique_ptr<IrcConnection> connection);

  // One pass: the local messages waiting (all of them when `search`, else
  // those the wake socket named), the network, and what may be sent now.
  void Pass(bool search);
  // When the next pass is due without input, as a wait from now (ms).
  int WaitMs();
  // What to wait on for the link: its handle, for input and, while output
  // waits, for room to write.
  WaitOn LinkWait() const { return WaitOn{link_.Handle(), true, link_.WantsWrite()}; }
  // Says goodbye to the network.
  void Quit();

  // For tests: what the queue holds and has dropped.
  const SendQueue& Queue() const { return queue_; }
  bool LinkUp() const { return link_.InChannel(); }

 private:
  void ReadLocal(const std::vector<std::string>& names, MessageNames from);
  void HandleLocal(const MessageParts& msg, const std::string& name);
  void Forward(const std::string& alias, const std::string& text, bool action);
  void AnswerNames(const MessageParts& msg);
  void FromNetwork(const std::string& nick, const std::string& text, bool action);
  void PeerJoined(const std::string& nick);
  void PeerLeft(const std::string& nick);
  void Publish(const std::vector<std::string>& lines);
  void LinkUpNow();
  void LinkDownNow(const std::string& reason);
  void SendReady(int64_t now_ms);
  void ReportQueue(int64_t now_ms);
  // The link's state now, and the presence file's line for it written when
  // it changed (see kLinkStateMs).
  LinkStateFields LinkState();
  void TellLinkState(int64_t now_ms);
  std::string SenderAlias(int node);
  void Log(const std::string& text);

  NodeSession& node_;
  const BridgeConfig& config_;
  IrcLink link_;
  SendQueue queue_;
  std::string channel_name_;  // the channel as a header shows it: the bridge's alias
  bool told_down_ = false;    // the room was told the link is down
  int64_t last_search_ms_ = -1;
  int64_t last_queue_report_ms_ = -1;
  uint64_t dropped_total_ = 0;
  // What the presence file last said of the link (told_ms_ -1: nothing
  // yet), and since when (seconds since 1970) the link is up or down.
  LinkStateFields told_;
  int64_t told_ms_ = -1;
  bool linked_ = false;
  int64_t state_since_s_ = 0;
  // The nicks that sent lines in the bridges' tagged form, and the board
  // each named: the room is told when one leaves the channel or is back.
  std::map<std::string, std::string> peers_;
};

}  // namespace gabline
