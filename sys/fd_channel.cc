#include "sys/fd_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace gabline {
namespace {

using Clock = std::chrono::steady_clock;

// How long one pass of the hold wait sleeps before asking the door again.
constexpr int kHoldSliceMs = 200;
// What a flooding caller or a held line may pile up; more is dropped.
constexpr size_t kMaxKeys = 64 * 1024;
constexpr size_t kMaxQueued = 4 * 1024 * 1024;
// A blocking terminal takes this much after POLLOUT without waiting.
constexpr size_t kTtyChunk = 512;
// A question whether a key waits, within this long of a look that found
// nothing, is answered from that look: a wake-up asks several times in a
// row, a poll() on a terminal costs a flush of its input work each time,
// and the door's blocking wait watches the descriptor anyway (a key that
// arrives meanwhile ends it at once). Output always looks, so the
// caller's XOFF is seen as before; a carrier check looks unless a write
// went through just now.
constexpr int64_t kLookAgainNs = 200'000;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

size_t ChunkFor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return kTtyChunk;
  if (S_ISFIFO(st.st_mode)) return PIPE_BUF;  // POLLOUT on a pipe promises this much
  if (S_ISREG(st.st_mode)) return 64 * 1024;
  return kTtyChunk;
}

// True when both descriptors are the same terminal (a BBS's standard input
// and output on one pseudo terminal): a hang-up then shows on the input
// side's poll, and the output side needs no look of its own.
bool SameTerminal(int in_fd, int out_fd) {
  struct stat in, out;
  if (fstat(in_fd, &in) != 0 || fstat(out_fd, &out) != 0) return false;
  return S_ISCHR(in.st_mode) && S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev &&
         isatty(in_fd) == 1;
}

bool NonBlocking(int fd) {
  const int fl = fcntl(fd, F_GETFL);
  return fl >= 0 && (fl & O_NONBLOCK) != 0;
}

}  // namespace

FdChannel::FdChannel(const ChannelOptions& options) : options_(options), encoding_(options.utf8) {
  if (options_.telnet) telnet_ = std::make_unique<TelnetFilter>();
}

FdChannel::~FdChannel() = default;

void FdChannel::Attach(int in_fd, int out_fd, int flow) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  in_socket_ = IsSocket(in_fd);
  out_socket_ = IsSocket(out_fd);
  out_chunk_ = ChunkFor(out_fd);
  same_end_ = in_fd == out_fd || SameTerminal(in_fd, out_fd);
  folding_.SetXonXoff((flow & kFlowXonXoff) != 0);
  folding_.Release();
  attached_ = true;
  lost_ = false;
  stalled_ = false;
}

void FdChannel::Detach(int flush_ms) {
  if (!attached_) return;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(flush_ms);
  Pump();
  while (!lost_ && Pending() && !folding_.OutputHeld() && Clock::now() < end) {
    pollfd p{out_fd_, POLLOUT, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (poll(&p, 1, int(std::max<long long>(left, 0))) <= 0) break;
    WriteSome();
  }
  out_.clear();
  out_head_ = 0;
  attached_ = false;
  stalled_ = false;
}

void FdChannel::MarkLost() {
  lost_ = true;
  out_.clear();
  out_head_ = 0;
}

bool FdChannel::ReadOnce(bool keys_only) {
  const int64_t now = SteadyNs();
  if (keys_only && now - empty_look_ns_ < kLookAgainNs) return false;
  pollfd p{in_fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) {  // nothing, or a signal: look again later
    empty_look_ns_ = now;
    return false;
  }
  if (p.revents & POLLNVAL) {
    MarkLost();
    return false;
  }
  if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return false;
  empty_look_ns_ = INT64_MIN / 2;
  char buf[4096];
  const ssize_t n =
      in_socket_ ? recv(in_fd_, buf, sizeof buf, MSG_DONTWAIT) : read(in_fd_, buf, sizeof buf);
  if (n > 0) {
    TakeInput(std::string_view(buf, size_t(n)));
    return true;
  }
  // A read of 0 after poll() reported data is the end of the line (the
  // terminal reads at least one byte in raw mode); EIO is a pty whose other
  // side closed, ECONNRESET a socket reset.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  MarkLost();
  return false;
}

void FdChannel::TakeInput(std::string_view raw) {
  std::string data;
  if (telnet_) {
    std::string reply;
    telnet_->Input(raw, data, reply);
    out_.append(reply);  // answers are protocol bytes: never translated
  } else {
    data.assign(raw);
  }
  std::string keys;
  folding_.Feed(data, keys);
  std::string clean;
  encoding_.Feed(keys, clean);
  for (char c : clean) {
    if (keys_.size() >= kMaxKeys) break;  // a flood: the rest is lost, as a full buffer would
    keys_.push_back(c);
  }
}

void FdChannel::CheckOutputSide() {
  if (same_end_) return;
  pollfd p{out_fd_, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) MarkLost();
}

void FdChannel::Pump(bool keys_only) {
  if (!attached_ || lost_) return;
  for (int i = 0; i < 4 && ReadOnce(keys_only); ++i) {
  }
  if (!lost_ && ModemCarrierDown()) MarkLost();
  if (!lost_) CheckOutputSide();
  if (!lost_ && Pending() && !folding_.OutputHeld()) WriteSome();
}

void FdChannel::WriteSome() {
  while (!lost_ && Pending()) {
    const char* data = out_.data() + out_head_;
    size_t len = QueuedBytes();
    ssize_t n;
    if (out_socket_) {
      n = send(out_fd_, data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (NonBlocking(out_fd_)) {
      n = write(out_fd_, data, len);
    } else {
      // A descriptor shared with the BBS stays blocking: write only what
      // poll() says fits, so the write returns at once.
      pollfd p{out_fd_, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) {
        stalled_ = true;
        return;
      }
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        MarkLost();
        return;
      }
      n = write(out_fd_, data, std::min(len, out_chunk_));
    }
    if (n > 0) {
      out_head_ += size_t(n);
      stalled_ = false;
      wrote_ns_ = SteadyNs();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      stalled_ = true;
      return;
    }
    if (n < 0 && errno == EINTR) return;
    MarkLost();  // EPIPE, EIO, ECONNRESET: the caller is gone
    return;
  }
  out_.clear();
  out_head_ = 0;
  stalled_ = false;
}

void FdChannel::Enqueue(std::string_view text) {
  if (out_head_ > 0 && out_head_ == out_.size()) {
    out_.clear();
    out_head_ = 0;
  } else if (out_head_ > 64 * 1024) {
    out_.erase(0, out_head_);
    out_head_ = 0;
  }
  std::string bytes = CallerOutputBytes(text, options_.utf8);
  std::string wire;
  if (telnet_) {
    telnet_->Output(bytes, wire);
  } else {
    wire.swap(bytes);
  }
  if (QueuedBytes() + wire.size() > kMaxQueued) return;  // a line held for ages: drop
  out_.append(wire);
}

void FdChannel::ComQueueString(std::string_view text) {
  if (!attached_ || lost_) return;
  Enqueue(text);
  Pump();
}

void FdChannel::ComSendString(std::string_view text) {
  if (!attached_ || lost_) return;
  Enqueue(text);
  Pump();
  const Clock::time_point start = Clock::now();
  Clock::time_point asked = start;
  while (!lost_ && Pending()) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {out_fd_, POLLOUT, 0}};
    const bool held = folding_.OutputHeld();
    // While XOFF holds output only the caller's XON (input) can help.
    const int r = poll(fds, held ? 1 : 2, kHoldSliceMs);
    if (r < 0 && errno == EINTR) return;  // a signal (hang-up): the door looks at it
    Pump();
    if (lost_ || !Pending()) return;
    const Clock::time_point now = Clock::now();
    if (!folding_.OutputHeld() && !stalled_) continue;
    if (now - asked < std::chrono::milliseconds(kHoldSliceMs)) continue;
    asked = now;
    if (keep_waiting_) {
      if (!keep_waiting_()) return;
    } else if (now - start >= unwatched_limit_) {
      return;
    }
  }
}

int FdChannel::ComCarrierLost() {
  if (!attached_) return 0;
  // The line took a write a moment ago and nothing waits to go: it was
  // there then, and a hang-up since ends the door's next wait at once.
  if (!lost_ && !Pending() && SteadyNs() - wrote_ns_ < kLookAgainNs) return 0;
  Pump();
  return lost_ ? 1 : 0;
}

void FdChannel::ComPurge() {
  if (!attached_) return;
  for (int i = 0; i < 64 && !lost_ && ReadOnce(); ++i) {
  }
  keys_.clear();
  encoding_.Flush();
  Pump();
}

int FdChannel::ComCharWaiting() {
  if (!attached_) return 0;
  Pump(true);
  return keys_.empty() ? 0 : 1;
}

int FdChannel::ComReadChar() {
  if (!attached_) return 0;
  if (keys_.empty()) Pump(true);
  if (keys_.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(keys_.front());
  keys_.pop_front();
  return c;
}

bool FdChannel::OutputHeld() const {
  if (!attached_ || lost_) return false;
  return folding_.OutputHeld() || (stalled_ && Pending());
}

void FdChannel::SetHoldWait(std::function<bool()> keep_waiting) {
  keep_waiting_ = std::move(keep_waiting);
}

void FdChannel::DropOutput() {
  out_.clear();
  out_head_ = 0;
  stalled_ = false;
}

}  // namespace gabline
