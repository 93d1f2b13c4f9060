/*
 * Carries chat between the node files of a door directory and one IRC channel. The owner calls
 * Pass again and again, sleeping at most WaitMs between calls: a pass takes the local messages,
 * queues their text as PRIVMSG lines, steps the link and sends what the queue lets out. Traffic
 * the other way arrives through the callbacks given to link_, which turn network text into CP437
 * and publish it to the nodes. Both directions share the link's state, which also decides the
 * notices to the room and the line in the bridge's presence file.
 */
#include "bridge/bridge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bridge/network_text.h"
#include "nodes/delivery.h"
#include "nodes/line_text.h"
#include "nodes/look_alike.h"
#include "nodes/message_intake.h"
#include "nodes/node_files.h"
#include "nodes/node_start.h"
#include "nodes/word_mask.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline {

// The callbacks hold `this`, so the Bridge must stay at one address while link_ lives. `node` and
// `config` are kept as references and must outlive it.
Bridge::Bridge(NodeSession& node, const BridgeConfig& config,
               std::unique_ptr<IrcConnection> connection)
    : node_(node),
      config_(config),
      link_(config, std::move(connection),
            IrcLinkEvents{
                [this](const std::string& nick, const std::string& text, bool action) {
                  FromNetwork(nick, text, action);
                },
                [this] { LinkUpNow(); },
                [this](const std::string& reason) { LinkDownNow(reason); },
                [this](const std::string& nick) { PeerJoined(nick); },
                [this](const std::string& nick) { PeerLeft(nick); },
                [this](const std::string& text) { Log(text); },
            }),
      queue_(size_t(config.queue_lines), config.send_burst, config.send_interval_ms),
      channel_name_(SafeHeaderName(config.channel)) {}

void Bridge::Log(const std::string& text) { SysopLog(node_.door, "Bridge: " + text); }

// The order matters: local messages are read before the link is stepped, so a line found now can
// go out in this same pass, and the presence line comes last so that its waiting count is taken
// after the sending. A DoorError thrown on the way skips the steps after it.
void Bridge::Pass(bool search) {
  const int64_t now = node_.door.io.clock->MonotonicMs();
  // Files found empty while being written are looked at again.
  UnwrittenDue(node_, now);
  // An overflow means the list of heard names is incomplete, so only a full search finds
  // everything. With the last search at 10000 ms, a pass at 11999 reads just the heard names and
  // one at 12000 searches.
  if (search || last_search_ms_ < 0 || now - last_search_ms_ >= kSearchMs ||
      node_.door.heard.overflow) {
    last_search_ms_ = now;
    ReadLocal(SearchMessages(node_), MessageNames::kSearched);
  } else if (!node_.door.heard.names.empty() || MessagesHeld(node_)) {
    ReadLocal(HeardByAge(node_), MessageNames::kHeard);
  }
  link_.Step(now);
  TellDue(now);
  SendReady(now);
  ReportQueue(now);
  TellLinkState(now);
}

// Changes state as well as reporting it: the time in `since` is when a call here first saw the
// link turn, not the moment it turned. A zero state_since_s_ marks the first call, which stamps
// the time even though linked_ already matches.
LinkStateFields Bridge::LinkState() {
  const bool linked = link_.InChannel();
  if (linked != linked_ || state_since_s_ == 0) {
    linked_ = linked;
    state_since_s_ = EpochNs(node_.door.io.clock->Now()) / 1'000'000'000;
  }
  LinkStateFields f;
  f.linked = linked;
  f.since = state_since_s_;
  f.waiting = int(queue_.size());
  f.server = config_.server.host + ":" + std::to_string(config_.server.port);
  f.channel = config_.channel;
  f.name_count = int(link_.Names().size());
  for (const std::string& nick : link_.Names()) {
    // The list stops at kLinkNamesListed, while name_count still gives the full number.
    if (f.names.size() == kLinkNamesListed) break;
    f.names.push_back(NetworkTextToCp437(nick));
  }
  if (!linked) f.reason = link_.LastFailure().empty() ? "not linked yet" : link_.LastFailure();
  return f;
}

void Bridge::TellLinkState(int64_t now_ms) {
  const LinkStateFields state = LinkState();
  if (told_ms_ >= 0 && state == told_) return;
  // The first report and a change between up and down are written at once; other differences, such
  // as a new queue length or name, wait until kLinkStateMs has passed since the last write.
  const bool turned = told_ms_ < 0 || state.linked != told_.linked;
  if (!turned && now_ms - told_ms_ < kLinkStateMs) return;
  told_ = state;
  told_ms_ = now_ms;
  WritePresenceFile(node_, channel_name_, {LinkStateLine(state)});
}

// Takes the earliest of all pending deadlines. With the last search at 10000 and now 11500, the
// search is due in 500 ms; a queued line ready at 11600 shortens that to 100.
int Bridge::WaitMs() {
  const int64_t now = node_.door.io.clock->MonotonicMs();
  int64_t due = now + kSearchMs;
  if (last_search_ms_ >= 0) due = std::min(due, last_search_ms_ + kSearchMs);
  const int64_t link_due = link_.NextDueMs();
  if (link_due >= 0) due = std::min(due, link_due);
  if (node_.unwritten.due_ms != 0) due = std::min(due, node_.unwritten.due_ms);
  // A change of the link's state that waits to be told.
  if (told_ms_ >= 0 && !(LinkState() == told_)) due = std::min(due, told_ms_ + kLinkStateMs);
  if (const int64_t told = notices_.NextDueMs(); told >= 0) due = std::min(due, told);
  // A connection with no room wakes the wait when it can write again.
  if (link_.InChannel() && link_.HasRoom()) {
    // Asked only when a line could really be sent. Otherwise a ready line behind a closed link
    // would make every wait zero and the loop would spin.
    const int64_t ready = queue_.NextReadyMs(now);
    if (ready >= 0) due = std::min(due, ready);
  }
  // A deadline already past gives 0, never a negative wait.
  return int(std::clamp<int64_t>(due - now, 0, kSearchMs));
}

void Bridge::Quit() { link_.Quit("The board's bridge is closing"); }

void Bridge::ReadLocal(const std::vector<std::string>& names, MessageNames from) {
  // Through the guard every node reads with: a planted link, FIFO or huge
  // file never reaches the channel or the log.
  const MessageIntake intake = TakeMessages(node_, names, from);
  for (const MessageFile& file : intake.unreadable) {
    if (file.err == ENOENT) continue;  // gone since the search: nothing to say
    // Removing the file keeps later searches from finding and logging it again.
    Log("cannot read " + file.path + ": " + std::strerror(file.err) + "; it is removed");
    if (int rm = RemoveMessage(node_, file.path); rm != 0)
      Log("cannot delete " + file.path + ": " + std::strerror(rm));
  }
  for (const MessageFile& file : intake.read) {
    // Removal comes after the handling, so an exception from HandleLocal leaves the message
    // undeleted here.
    HandleLocal(ClassifyMessage(file.lines), file.ByDatagram() ? "a datagram" : file.name);
    if (int rm = RemoveMessage(node_, file); rm != 0)
      Log("cannot delete " + file.path + ": " + std::strerror(rm));
  }
}

// Actions are forwarded by node number, so the name is looked up in that node's presence file;
// without a usable one, node 7 speaks as "Node 7".
std::string Bridge::SenderAlias(int node) {
  NodeDirectory dir(node_);
  std::string line;
  if (ReadFirstLine(node_, dir.PresencePath(node), line) != 0)
    return "Node " + std::to_string(node);
  std::string alias = PresenceAlias(line);
  return alias.empty() ? "Node " + std::to_string(node) : alias;
}

void Bridge::HandleLocal(const MessageParts& msg, const std::string& name) {
  switch (msg.kind) {
    case MessageKind::kPublic:
      if (msg.node == node_.Node()) return;
      for (const std::string& text : msg.texts) Forward(msg.alias, text, false);
      return;
    case MessageKind::kAction:
      if (msg.node == node_.Node()) return;
      Forward(SenderAlias(msg.node), msg.texts.front(), true);
      return;
    case MessageKind::kPrivate:
      // Whatever a caller writes privately to the bridge, the answer is the list of names in the
      // channel.
      AnswerNames(msg);
      return;
    case MessageKind::kSysop:
      // What the sysop says to the room reaches the channel too.
      Forward("Sysop", msg.texts.front(), false);
      return;
    case MessageKind::kCompanion:
    // Lines that came from the network stop here; forwarding them would send them round in a loop.
    case MessageKind::kFromNetwork:
      return;
    case MessageKind::kOther:
      Log("a line for the bridge's node alone (" + name + ") was dropped: " +
          (msg.texts.empty() ? std::string() : msg.texts.front().substr(0, 60)));
      return;
  }
}

// The tag is added before the split, so the size limit covers tag and text together: 900 tagged
// bytes need at least three PRIVMSG lines. For an action, each piece is wrapped as a CTCP action
// by itself.
void Bridge::Forward(const std::string& alias, const std::string& text, bool action) {
  const std::string bbs = SettingToNetworkText(config_.bbs_name);
  const std::string tagged = TaggedText(Cp437ToNetworkText(alias), bbs, Cp437ToNetworkText(text));
  for (const std::string& piece : SplitUtf8(tagged, kMaxNetworkTextBytes)) {
    std::string line = "PRIVMSG " + config_.channel + " :" + (action ? CtcpAction(piece) : piece);
    // Counts pieces, not messages: one long line may add several.
    if (!queue_.Push(std::move(line))) ++dropped_total_;
  }
}

void Bridge::AnswerNames(const MessageParts& msg) {
  const std::string to = std::to_string(msg.node);
  NodeDirectory dir(node_);
  // No reply goes to a node that is out of range or absent, or that has locked out the bridge's
  // node.
  if (msg.node < 1 || !dir.IsPresent(msg.node) || dir.HasLockedOut(msg.node, node_.Node())) return;
  std::vector<std::string> lines{PrivateHeader(node_.Node(), channel_name_)};
  std::string text;
  if (!link_.InChannel()) {
    text = "The link to " + channel_name_ + " is down; the bridge is trying again.";
  } else if (link_.Names().empty()) {
    text = "No one else is in " + channel_name_ + ".";
  } else {
    text = "In " + channel_name_ + ":";
    // The first name follows the colon after a space and later ones after a comma, as in "ann,
    // bob, carl".
    const char* sep = " ";
    for (const std::string& nick : link_.Names()) {
      text += sep + SafeHeaderName(NetworkTextToCp437(nick));
      sep = ", ";
    }
  }
  for (std::string& line : WrapText(text, kMessageWidth, kMessageLines)) lines.push_back(line);
  DeliverTo(node_, to, lines, MessageKind::kPrivate);
}

void Bridge::FromNetwork(const std::string& nick, const std::string& text, bool action) {
  std::string speaker, where, body;
  const bool tagged = ParseTaggedText(text, speaker, where, body);
  // A line of this board's own, sent out by a second bridge of the same
  // room: its callers saw it already.
  if (tagged && where == SettingToNetworkText(config_.bbs_name)) return;
  if (!tagged) {
    speaker = nick;
    where = "IRC";
    body = text;
  }
  speaker = SafeHeaderName(NetworkTextToCp437(speaker));
  where = SafeHeaderName(NetworkTextToCp437(where));
  // The map stops growing at kMaxNames, but a nick already in it may still change its board.
  // Folded keys make nicks that differ only in case one entry.
  if (tagged && (peers_.size() < IrcLink::kMaxNames || peers_.count(IrcFold(nick)) > 0))
    peers_[IrcFold(nick)] = where;
  body = NetworkTextToCp437(body);
  // GABLINE.INI's masked words apply to what the network says, as to what
  // callers type. (The record of recent lines takes what is published like
  // every public line.)
  const std::vector<std::string>& masked = node_.door.sysop.MaskedWords;
  // Masking comes first, so the look-alike check judges the name as callers will see it.
  speaker = NetworkName(MaskWords(speaker, masked));
  where = MaskWords(where, masked);
  body = MaskWords(body, masked);
  std::vector<std::string> lines;
  if (action) {
    // A plain IRC user's action reads "nick waves", as IRC clients show it;
    // a bridged action already names its caller.
    std::string shown = tagged ? body : speaker + " " + body;
    lines = WrapText(shown, kMessageWidth, kMessageLines);
    lines.front() = NetworkActionLine(where, lines.front());
  } else {
    lines.push_back(NetworkHeader(where, speaker));
    // An empty body publishes the header alone.
    if (!body.empty()) {
      for (std::string& line : WrapText(body, kMessageWidth, kMessageLines)) lines.push_back(line);
    }
  }
  Publish(lines);
}

void Bridge::Publish(const std::vector<std::string>& lines) {
  // Every present node but the bridge's own, lockouts honoured, in order;
  // kept in the record of recent lines for late joiners like any public
  // line.
  DeliverPublic(node_, lines, MessageKind::kFromNetwork);
}

// Marks a network speaker whose name resembles the sysop's or a present caller's, so "Bob" becomes
// "Bob (net)". The name is cut first to keep the result within kNetworkNameWidth; CP437 has one
// byte per character, so the cut splits none.
std::string Bridge::NetworkName(const std::string& speaker) {
  if (!LooksLikeAny(speaker, {config_.sysop_name}) && !LooksLikeAny(speaker, PresentAliases(node_)))
    return speaker;
  static const std::string kMark = " (net)";
  return RTrim(speaker.substr(0, kNetworkNameWidth - kMark.size())) + kMark;
}

void Bridge::Notice(const std::string& text) {
  DeliverNotice(node_, {BridgeNotice(channel_name_, text)});
}

// Called on every pass as well as when the link turns, so a notice that notices_ holds back is
// still told once due; WaitMs counts its deadline too.
void Bridge::TellDue(int64_t now_ms) {
  if (const int more = notices_.MoreDue(now_ms); more > 0)
    Notice(std::to_string(more) + " more joined or left");
  switch (notices_.LinkDue(now_ms)) {
    case RoomNotices::LinkNotice::kDown:
      Notice("The link to the IRC network is down; lines said here wait for it.");
      break;
    case RoomNotices::LinkNotice::kBack:
      Notice("The link to the IRC network is back.");
      break;
    case RoomNotices::LinkNotice::kNone:
      break;
  }
}

// Only nicks that once sent a tagged line are announced. The lookup comes first, so strangers
// never reach PeerNotice.
void Bridge::PeerJoined(const std::string& nick) {
  auto it = peers_.find(IrcFold(nick));
  if (it != peers_.end() && notices_.PeerNotice(node_.door.io.clock->MonotonicMs()))
    Notice(it->second + " is back in the channel.");
}

// The entry stays in peers_ after the nick leaves; PeerJoined needs it to say who is back.
void Bridge::PeerLeft(const std::string& nick) {
  auto it = peers_.find(IrcFold(nick));
  if (it != peers_.end() && notices_.PeerNotice(node_.door.io.clock->MonotonicMs()))
    Notice(it->second + " left the channel.");
}

void Bridge::LinkUpNow() {
  notices_.Link(true);
  TellDue(node_.door.io.clock->MonotonicMs());
  if (dropped_total_ > 0) {
    Log(std::to_string(dropped_total_) + " local lines were dropped while the link was down");
    // Starting again from zero keeps the next report to new drops.
    dropped_total_ = 0;
  }
}

// The reason is not used here; LinkState takes the link's last failure for the presence line.
void Bridge::LinkDownNow(const std::string&) {
  notices_.Link(false);
  TellDue(node_.door.io.clock->MonotonicMs());
}

// PopReady must stay the last condition: it takes the line off the queue, so testing the link
// after it could lose a line that cannot be sent.
void Bridge::SendReady(int64_t now_ms) {
  std::string line;
  while (link_.InChannel() && link_.HasRoom() && queue_.PopReady(now_ms, line)) link_.Send(line);
  // Sent at once rather than on the next pass.
  link_.Flush(now_ms);
}

void Bridge::ReportQueue(int64_t now_ms) {
  if (queue_.empty() || (link_.InChannel() && link_.HasRoom())) {
    // Forgetting the last report lets the next blocked queue be logged at once rather than after
    // kQueueReportMs.
    last_queue_report_ms_ = -1;
    return;
  }
  if (last_queue_report_ms_ >= 0 && now_ms - last_queue_report_ms_ < kQueueReportMs) return;
  last_queue_report_ms_ = now_ms;
  Log(std::to_string(queue_.size()) + " local lines wait for the link (at most " +
      std::to_string(config_.queue_lines) + " are kept; " + std::to_string(dropped_total_) +
      " dropped)");
}

}  // namespace gabline
