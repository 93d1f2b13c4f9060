// The engine shared by the caller channels that talk through descriptors
// (standard I/O, a serial device, an inherited socket): reads only after
// poll() reports data, the input rules
// (telnet, Enter folding, XON/XOFF, the caller's character set), queued
// output that XOFF can hold without ever blocking the door, and carrier
// loss from end of file, errors and hang-ups.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sys/caller_channel.h"
#include "sys/descriptor_handle.h"
#include "sys/telnet_filter.h"
#include "terminal/input_encoding.h"
#include "terminal/input_folding.h"
#include "terminal/utf8_output.h"

namespace gabline {

// The "driver answer" of a usable channel.
inline constexpr int kChannelReady = 6484;
// The flow argument of ComOpen: bit 0 XON/XOFF, bit 1 RTS/CTS (3 both).
inline constexpr int kFlowXonXoff = 1;
inline constexpr int kFlowRtsCts = 2;

struct ChannelOptions {
  bool telnet = false;  // the line carries the telnet protocol
  bool utf8 = false;    // send CP437 glyphs as UTF-8, and take UTF-8 from the start
};

class FdChannel : public CallerChannel {
 public:
  explicit FdChannel(const ChannelOptions& options);
  ~FdChannel() override;

  void ComPurge() override;
  int ComCharWaiting() override;
  int ComReadChar() override;
  void ComSendString(std::string_view text) override;
  int ComCarrierLost() override;
  WaitHandle InputHandle() const override { return DescriptorHandles::Of(attached_ ? in_fd_ : -1); }
  // The next question whether a key waits looks again at once.
  void NoteInputReady() override { empty_look_ns_ = INT64_MIN / 2; }
  bool OutputHeld() const override;
  void ComQueueString(std::string_view text) override;
  void SetHoldWait(std::function<bool()> keep_waiting) override;
  void DropOutput() override;

  // Bytes queued for the wire and not yet written.
  size_t QueuedBytes() const { return out_.size() - out_head_; }
  // The longest ComSendString waits on held output when no hold-wait
  // function is set.
  void SetUnwatchedHoldLimit(std::chrono::milliseconds limit) { unwatched_limit_ = limit; }

 protected:
  // Starts serving the descriptors (the subclass has prepared them).
  void Attach(int in_fd, int out_fd, int flow);
  // Stops serving them: output that flow control lets through goes out
  // (waiting up to `flush_ms` for room, so a farewell arrives); output
  // still held by XOFF is dropped.
  void Detach(int flush_ms);
  bool Attached() const { return attached_; }
  // True when the modem's carrier detect line is down (serial devices).
  virtual bool ModemCarrierDown() { return false; }

 private:
  // Reads what the caller sent and writes what flow control allows.
  // `keys_only`: the question is whether a key waits, which a look that
  // found nothing a moment ago answers (see kLookAgainNs).
  void Pump(bool keys_only = false);
  bool ReadOnce(bool keys_only = false);
  void TakeInput(std::string_view raw);
  void Enqueue(std::string_view text);
  void WriteSome();
  void CheckOutputSide();
  void MarkLost();
  bool Pending() const { return QueuedBytes() > 0; }

  ChannelOptions options_;
  std::unique_ptr<TelnetFilter> telnet_;
  InputFolding folding_;
  CallerInputEncoding encoding_;
  std::deque<char> keys_;
  std::string out_;
  size_t out_head_ = 0;
  std::function<bool()> keep_waiting_;
  std::chrono::milliseconds unwatched_limit_{300000};

  int in_fd_ = -1;
  int out_fd_ = -1;
  bool in_socket_ = false;
  bool out_socket_ = false;
  bool same_end_ = false;    // input and output are one descriptor or one terminal
  size_t out_chunk_ = 4096;  // largest write on a blocking descriptor after POLLOUT
  bool attached_ = false;
  bool lost_ = false;
  bool stalled_ = false;  // the last write found no room
  // When a look last found nothing, and when a write last went through
  // (the steady clock, ns).
  int64_t empty_look_ns_ = INT64_MIN / 2;
  int64_t wrote_ns_ = INT64_MIN / 2;
};

}  // namespace gabline
