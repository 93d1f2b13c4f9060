// The bridge's presence on the IRC network: one connection, registered
// under its nick and joined to its channel, kept up for as long as the
// bridge runs. A link that fails is opened again after a wait that doubles
// up to five minutes; a server that never greets, or goes silent and does
// not answer a ping, is left and tried again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/irc_message.h"
#include "sys/irc_connection.h"

namespace gabline {

// What the link tells the bridge.
struct IrcLinkEvents {
  // A PRIVMSG to the channel from someone else (CTCP ACTION: action true).
  std::function<void(const std::string& nick, const std::string& text, bool action)> message;
  // The link is in the channel again / has gone (reason for the log).
  std::function<void()> up;
  std::function<void(const std::string& reason)> down;
  // Someone else joined the channel, or left it (PART, QUIT, KICK).
  std::function<void(const std::string& nick)> joined;
  std::function<void(const std::string& nick)> left;
  // A line for the sysop log (never holding the password).
  std::function<void(const std::string& text)> log;
};

class IrcLink {
 public:
  // A silent server is pinged after this long, and left when it stays
  // silent as long again.
  static constexpr int64_t kQuietMs = 90'000;
  static constexpr int64_t kMaxBackoffMs = 300'000;
  // Bytes handed to the connection and not yet taken by the server beyond
  // which nothing more is handed over.
  static constexpr size_t kMaxUnsent = 8192;
  // Messages with too few parameters logged per connection; the rest are
  // ignored without a line, so a hostile server cannot fill the log.
  static constexpr int kShortMessagesLogged = 10;

  IrcLink(const BridgeConfig& config, std::unique_ptr<IrcConnection> connection,
          IrcLinkEvents events);

  // Opens the link when it is due, reads and answers the server, and
  // notices a server that stopped answering. `now_ms` is a monotonic clock.
  void Step(int64_t now_ms);
  // True while joined to the channel: channel lines can be sent.
  bool InChannel() const { return state_ == State::kInChannel; }
  // Writes what the connection has queued, at once.
  void Flush(int64_t now_ms);
  // Hands one protocol line to the connection (only while InChannel).
  void Send(const std::string& line);
  // True when the connection has room for another line.
  bool HasRoom() const;
  // The nicks in the channel other than the bridge's own, as the server
  // listed them.
  const std::set<std::string>& Names() const { return names_; }
  const std::string& Nick() const { return nick_; }
  // Why the link last failed or was not made ("" before the first failure).
  const std::string& LastFailure() const { return last_failure_; }
  // What to wait on (no handle while closed) and whether to wait for room
  // to write.
  WaitHandle Handle() const;
  bool WantsWrite() const;
  // When Step next has something to do without input (-1: nothing).
  int64_t NextDueMs() const;
  // Leaves the network with a QUIT (best effort).
  void Quit(const std::string& message);

 private:
  enum class State { kClosed, kRegistering, kInChannel, kJoining };
  void Open(int64_t now_ms);
  void Fail(const std::string& reason, int64_t now_ms);
  // Acts on one message by the table of the replies and commands the link
  // handles; one with fewer parameters than its handler needs is ignored
  // and logged, never read past its end.
  void Handle(const IrcMessage& msg, int64_t now_ms);
  void IgnoreShort(std::string_view command, size_t has, size_t needs);
  // The handlers of that table.
  void OnPing(const IrcMessage& msg, int64_t now_ms);
  void OnWelcome(const IrcMessage& msg, int64_t now_ms);
  void OnNickRefused(const IrcMessage& msg, int64_t now_ms);
  void OnJoin(const IrcMessage& msg, int64_t now_ms);
  void OnNames(const IrcMessage& msg, int64_t now_ms);
  void OnPart(const IrcMessage& msg, int64_t now_ms);
  void OnKick(const IrcMessage& msg, int64_t now_ms);
  void OnQuit(const IrcMessage& msg, int64_t now_ms);
  void OnNick(const IrcMessage& msg, int64_t now_ms);
  void OnPrivmsg(const IrcMessage& msg, int64_t now_ms);
  void OnCannotJoin(const IrcMessage& msg, int64_t now_ms);
  void OnError(const IrcMessage& msg, int64_t now_ms);
  // `who` left the channel `msg` (a PART or KICK) names.
  void Left(const IrcMessage& msg, const std::string& who, int64_t now_ms);
  void Raw(const std::string& line);
  // Removes `nick` from the names; false when it was not there.
  bool ForgetName(const std::string& nick);

  const BridgeConfig& config_;
  std::unique_ptr<IrcConnection> conn_;
  IrcLinkEvents events_;
  State state_ = State::kClosed;
  std::string nick_;
  int nick_tries_ = 0;
  int64_t next_open_ms_ = 0;
  int64_t backoff_ms_ = 0;
  int64_t opened_ms_ = 0;
  int64_t last_heard_ms_ = 0;
  bool pinged_ = false;
  int64_t rejoin_ms_ = -1;
  bool was_up_ = false;     // in the channel since the link last opened
  int short_messages_ = 0;  // with too few parameters, since the link opened
  std::set<std::string> names_;
  std::string last_failure_;
};

}  // namespace gabline
