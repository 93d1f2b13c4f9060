/*
 * Keeps one IRC connection going as a state machine: closed, registering, joining, in the channel,
 * and back to closed through Fail. Step does the work in a fixed order: it opens the link when
 * due, passes each received line through the table in Handle, checks the time limits, and flushes
 * the replies. The handlers change the state and tell the owner through the events. There is no
 * timer here, so the owner has to call Step again when input arrives or NextDueMs falls due.
 */
#include "bridge/irc_link.h"

#include <algorithm>

#include "bridge/network_text.h"

namespace gabline {

// The configuration is kept by reference and must outlive the link. next_open_ms_ starts at 0, so
// the first Step opens at once.
IrcLink::IrcLink(const BridgeConfig& config, std::unique_ptr<IrcConnection> connection,
                 IrcLinkEvents events)
    : config_(config), conn_(std::move(connection)), events_(std::move(events)) {
  backoff_ms_ = int64_t(config_.reconnect_seconds) * 1000;
}

WaitHandle IrcLink::Handle() const {
  return state_ == State::kClosed ? WaitHandle() : conn_->Handle();
}

bool IrcLink::WantsWrite() const { return state_ != State::kClosed && conn_->Unsent() > 0; }

// The size of the next line is not counted, so one line may carry the total past the limit. Send
// does not check this itself; the caller asks first.
bool IrcLink::HasRoom() const { return conn_->Unsent() < kMaxUnsent; }

int64_t IrcLink::NextDueMs() const {
  // A ping was sent: the next thing to do is to give up on the server.
  const int64_t quiet_due = last_heard_ms_ + (pinged_ ? 2 : 1) * kQuietMs;
  switch (state_) {
    case State::kClosed:
      return next_open_ms_;
    case State::kRegistering:
      return std::min(opened_ms_ + int64_t(config_.register_seconds) * 1000, quiet_due);
    default:
      if (rejoin_ms_ >= 0) return std::min(rejoin_ms_, quiet_due);
      return quiet_due;
  }
}

// Works in any state, which registration, JOIN and PONG need before the channel is reached.
void IrcLink::Raw(const std::string& line) { conn_->SendLine(line); }

void IrcLink::Send(const std::string& line) {
  // Outside the channel the line is dropped without a word, so a caller that must not lose it
  // checks InChannel first.
  if (state_ == State::kInChannel) Raw(line);
}

void IrcLink::Open(int64_t now_ms) {
  events_.log("Connecting to " + config_.server.host + " port " +
              std::to_string(config_.server.port) + (config_.server.tls ? " (TLS)" : ""));
  if (Status opened = conn_->Open(); !opened.ok()) {
    Fail(opened.text(), now_ms);
    return;
  }
  state_ = State::kRegistering;
  opened_ms_ = now_ms;
  // Silence is counted from the opening; a time left from the last connection could bring the ping
  // at once.
  last_heard_ms_ = now_ms;
  pinged_ = false;
  // Each new connection starts from the configured nick again, even if the last one ended up with
  // a substitute.
  nick_ = config_.nick;
  nick_tries_ = 0;
  short_messages_ = 0;
  names_.clear();
  // IRC wants the password before NICK and USER, as those two complete the registration.
  if (!config_.password.empty()) Raw("PASS :" + config_.password);
  Raw("NICK " + nick_);
  Raw("USER " + config_.nick + " 0 * :" + SettingToNetworkText(config_.bbs_name));
}

void IrcLink::Fail(const std::string& reason, int64_t now_ms) {
  // Read before the state changes, since it decides between "lost" and "not made" in the log.
  const bool was_open = state_ != State::kClosed;
  conn_->Close();
  state_ = State::kClosed;
  names_.clear();
  rejoin_ms_ = -1;
  next_open_ms_ = now_ms + backoff_ms_;
  // Trailing dots and blanks go, so that the log can continue the sentence with "; trying again".
  std::string why = reason;
  while (!why.empty() && (why.back() == ' ' || why.back() == '.')) why.pop_back();
  last_failure_ = why;
  events_.log("IRC link to " + config_.server.host + (was_open ? " lost: " : " not made: ") + why +
              "; trying again in " + std::to_string(backoff_ms_ / 1000) + " s");
  // Doubled only after this wait was scheduled. From 5 s the waits run 5, 10, 20, 40, 80, 160 and
  // then stay at 300.
  backoff_ms_ = std::min(backoff_ms_ * 2, kMaxBackoffMs);
  // Clearing the flag makes down fire once per outage; failed retries after it are only logged.
  if (was_up_) {
    was_up_ = false;
    events_.down(reason);
  }
}

void IrcLink::Step(int64_t now_ms) {
  if (state_ == State::kClosed) {
    if (now_ms >= next_open_ms_) Open(now_ms);
    if (state_ == State::kClosed) return;
  }
  std::vector<std::string> lines;
  // The status is looked at only after the lines are handled, so what the server said before
  // closing still counts, such as an ERROR with its reason.
  const Status received = conn_->Receive(lines);
  if (!lines.empty()) {
    // Any line counts as a sign of life, even one that does not parse.
    last_heard_ms_ = now_ms;
    pinged_ = false;
  }
  for (const std::string& line : lines) {
    IrcMessage msg;
    if (!ParseIrcLine(line, msg)) continue;
    Handle(msg, now_ms);
    // A handler may have closed the link, as OnError does; the remaining lines belong to a dead
    // connection.
    if (state_ == State::kClosed) return;
  }
  if (!received.ok()) {
    Fail(received.text(), now_ms);
    return;
  }
  if (state_ == State::kRegistering &&
      now_ms - opened_ms_ >= int64_t(config_.register_seconds) * 1000) {
    Fail("the server did not greet within " + std::to_string(config_.register_seconds) + " s",
         now_ms);
    return;
  }
  if (now_ms - last_heard_ms_ >= kQuietMs) {
    if (pinged_ && now_ms - last_heard_ms_ >= 2 * kQuietMs) {
      Fail("the server stopped answering", now_ms);
      return;
    }
    if (!pinged_) {
      Raw("PING :" + config_.server.host);
      pinged_ = true;
    }
  }
  if (rejoin_ms_ >= 0 && now_ms >= rejoin_ms_ && state_ == State::kJoining) {
    rejoin_ms_ = -1;
    Raw("JOIN " + config_.channel);
  }
  // Sends what the handlers queued in this same call, such as a PONG, without waiting for the next
  // Step.
  if (Status flushed = conn_->Flush(); !flushed.ok()) Fail(flushed.text(), now_ms);
}

namespace {

// One message the link acts on: its command, the parameters it cannot do
// without, and its handler.
struct IrcReply {
  std::string_view command;
  size_t params;
  // The handlers are private, so the table that names them stands inside Handle, which is a
  // member.
  void (IrcLink::*handle)(const IrcMessage& msg, int64_t now_ms);
};

}  // namespace

void IrcLink::Handle(const IrcMessage& msg, int64_t now_ms) {
  static const IrcReply kReplies[] = {
      {"PING", 1, &IrcLink::OnPing},
      {"001", 1, &IrcLink::OnWelcome},  // RPL_WELCOME: the nick the server gave
      {"432", 2, &IrcLink::OnNickRefused},
      {"433", 2, &IrcLink::OnNickRefused},
      {"436", 2, &IrcLink::OnNickRefused},
      {"JOIN", 1, &IrcLink::OnJoin},
      {"353", 3, &IrcLink::OnNames},  // RPL_NAMREPLY: "nick = #chan :@op +voice nick"
      {"PART", 1, &IrcLink::OnPart},
      {"KICK", 2, &IrcLink::OnKick},
      {"QUIT", 0, &IrcLink::OnQuit},
      {"NICK", 1, &IrcLink::OnNick},
      {"PRIVMSG", 2, &IrcLink::OnPrivmsg},
      {"403", 2, &IrcLink::OnCannotJoin},  // no such channel
      {"471", 2, &IrcLink::OnCannotJoin},  // full
      {"473", 2, &IrcLink::OnCannotJoin},  // invite only
      {"474", 2, &IrcLink::OnCannotJoin},  // banned
      {"475", 2, &IrcLink::OnCannotJoin},  // needs a key
      {"ERROR", 0, &IrcLink::OnError},
  };
  // A command that is not in the table falls through and is ignored without a log line.
  for (const IrcReply& reply : kReplies) {
    if (reply.command != msg.command) continue;
    if (msg.params.size() < reply.params) {
      IgnoreShort(reply.command, msg.params.size(), reply.params);
      return;
    }
    (this->*reply.handle)(msg, now_ms);
    return;
  }
}

void IrcLink::IgnoreShort(std::string_view command, size_t has, size_t needs) {
  ++short_messages_;
  if (short_messages_ > kShortMessagesLogged) return;
  events_.log("IRC: " + std::string(command) + " with " + std::to_string(has) + " of the " +
              std::to_string(needs) + " parameters it needs ignored");
  // The tenth short message logs its own line and then this notice; from the eleventh on nothing
  // is logged. Open resets the count.
  if (short_messages_ == kShortMessagesLogged)
    events_.log(
        "IRC: more messages with too few parameters are ignored without a line until "
        "the link is made again");
}

void IrcLink::OnPing(const IrcMessage& msg, int64_t) { Raw("PONG :" + msg.Param(0)); }

void IrcLink::OnWelcome(const IrcMessage& msg, int64_t) {
  // The server may have given another nick than asked for. Later checks for the bridge's own lines
  // compare with nick_, so it has to be right before the JOIN.
  if (!msg.Param(0).empty()) nick_ = msg.Param(0);
  state_ = State::kJoining;
  events_.log("Registered on " + config_.server.host + " as " + nick_);
  Raw("JOIN " + config_.channel);
}

void IrcLink::OnNickRefused(const IrcMessage& msg, int64_t) {
  if (state_ != State::kRegistering) return;
  // The nick is taken (or refused): try another, the configured one with
  // underscores, then with a number.
  ++nick_tries_;
  std::string base = config_.nick.substr(0, 24);
  // From "boardone" the tries are boardone_, boardone__, boardone___ and then boardone4, boardone5
  // and so on.
  nick_ = nick_tries_ <= 3 ? base + std::string(size_t(nick_tries_), '_')
                           : base + std::to_string(nick_tries_);
  events_.log("Nick " + msg.Param(1) + " refused (" + msg.command + "); trying " + nick_);
  Raw("NICK " + nick_);
}

void IrcLink::OnJoin(const IrcMessage& msg, int64_t) {
  if (!SameIrcName(msg.Param(0), config_.channel)) return;
  // The server's echo of the bridge's own JOIN is the proof of being in the channel; sending the
  // command is not.
  if (SameIrcName(msg.Nick(), nick_)) {
    state_ = State::kInChannel;
    // The wait is reset only here, so a server that accepts connections but never lets the bridge
    // in is still tried less and less often.
    backoff_ms_ = int64_t(config_.reconnect_seconds) * 1000;
    events_.log("Joined " + config_.channel + " on " + config_.server.host);
    was_up_ = true;
    events_.up();
  } else {
    names_.insert(msg.Nick());
    events_.joined(msg.Nick());
  }
}

void IrcLink::OnNames(const IrcMessage& msg, int64_t) {
  // Handle requires three parameters for this reply, so back() always has one to return.
  const std::string& list = msg.params.back();
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(' ', pos);
    std::string name = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? list.size() : end + 1;
    // "@+ann" becomes "ann". A name made of prefixes alone gives npos, which erases it all, and
    // the check below skips it, as it does the empty pieces between double blanks.
    name.erase(0, name.find_first_not_of("@+%&~!"));
    if (!name.empty() && !SameIrcName(name, nick_)) names_.insert(name);
  }
}

void IrcLink::OnPart(const IrcMessage& msg, int64_t now_ms) { Left(msg, msg.Nick(), now_ms); }

// In a KICK the sender is the one who kicks; the one who leaves is the second parameter.
void IrcLink::OnKick(const IrcMessage& msg, int64_t now_ms) { Left(msg, msg.Param(1), now_ms); }

void IrcLink::Left(const IrcMessage& msg, const std::string& who, int64_t now_ms) {
  if (!SameIrcName(msg.Param(0), config_.channel)) return;
  if (SameIrcName(who, nick_)) {
    events_.log("Left " + config_.channel + " (" + msg.command + " by " + msg.Nick() +
                "); joining again in " + std::to_string(config_.reconnect_seconds) + " s");
    // The connection stays open and only the channel is lost. Step sends the new JOIN once
    // rejoin_ms_ has passed.
    state_ = State::kJoining;
    names_.clear();
    rejoin_ms_ = now_ms + int64_t(config_.reconnect_seconds) * 1000;
    return;
  }
  if (ForgetName(who)) events_.left(who);
}

void IrcLink::OnQuit(const IrcMessage& msg, int64_t) {
  // A QUIT names no channel, so being on the list is what tells that the person was in this one.
  if (ForgetName(msg.Nick())) events_.left(msg.Nick());
}

void IrcLink::OnNick(const IrcMessage& msg, int64_t) {
  if (SameIrcName(msg.Nick(), nick_)) {
    nick_ = msg.Param(0);
    return;
  }
  // A rename moves the entry without an event, so it is not reported as a leave and a join.
  if (ForgetName(msg.Nick())) names_.insert(msg.Param(0));
}

void IrcLink::OnPrivmsg(const IrcMessage& msg, int64_t) {
  if (state_ != State::kInChannel || !SameIrcName(msg.Param(0), config_.channel)) return;
  // The bridge's own lines, should a server echo them, never come back.
  if (SameIrcName(msg.Nick(), nick_)) return;
  std::string ctcp, rest;
  if (SplitCtcp(msg.Param(1), ctcp, rest)) {
    if (ctcp == "ACTION") events_.message(msg.Nick(), rest, true);
    return;  // other CTCP requests are not for the room
  }
  events_.message(msg.Nick(), msg.Param(1), false);
}

void IrcLink::OnCannotJoin(const IrcMessage& msg, int64_t now_ms) {
  // "<nick> <channel> :<reason>": only a refusal of the bridge's channel.
  if (!SameIrcName(msg.Param(1), config_.channel)) return;
  const std::string reason = msg.params.size() > 2 ? msg.Param(2) : "no reason given";
  events_.log("Cannot join " + config_.channel + ": " + reason + " (" + msg.command +
              "); trying again in " + std::to_string(config_.reconnect_seconds * 2) + " s");
  // Seconds times 2000 gives twice the wait in milliseconds: 5 s becomes 10000 ms.
  rejoin_ms_ = now_ms + int64_t(config_.reconnect_seconds) * 2000;
}

void IrcLink::OnError(const IrcMessage& msg, int64_t now_ms) {
  Fail("the server said: " + msg.Param(0), now_ms);
}

bool IrcLink::ForgetName(const std::string& nick) {
  // The set is ordered by exact spelling while IRC names ignore case, so find() could miss "Bob"
  // for "bob". Returning right after the erase avoids using the iterator it made invalid.
  for (auto it = names_.begin(); it != names_.end(); ++it)
    if (SameIrcName(*it, nick)) {
      names_.erase(it);
      return true;
    }
  return false;
}

void IrcLink::Flush(int64_t now_ms) {
  if (state_ == State::kClosed) return;
  if (Status flushed = conn_->Flush(); !flushed.ok()) Fail(flushed.text(), now_ms);
}

// No down event is sent and no wait is set, so a Step after this would open the link again; the
// owner must stop calling it.
void IrcLink::Quit(const std::string& message) {
  if (state_ == State::kClosed) return;
  Raw("QUIT :" + message);
  // Leaving anyway: what the socket does not take now is not waited for.
  (void)conn_->Flush();
  conn_->Close();
  state_ = State::kClosed;
}

}  // namespace gabline
