// The caller's line: the seven serial operations the door uses and the
// carrier-loss flag. Back ends: the BBS's standard I/O ("/FD"), a serial
// device, an inherited socket, and none (local mode). Reads never block;
// a failed write is a lost carrier.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sys/wait_handle.h"

namespace gabline {

class CallerChannel {
 public:
  virtual ~CallerChannel() = default;

  // Opens the line. The door passes dataBits 0, parity 0, speed 0 (leave as
  // found) and flow 3 (RTS/CTS and XON/XOFF). With fossil 1 the "driver
  // answer" is stored in irqOrStatus: 6484 means the channel is usable.
  // Returns 0, or a door error number when the device cannot be opened.
  virtual int ComOpen(int port, int& irqOrStatus, int dataBits, int parity, int32_t speed, int flow,
                      int fossil) = 0;
  // Releases the line and restores its settings as found. Never hangs up.
  virtual void ComClose() = 0;
  // Discards received characters not yet read. Harmless when not open.
  virtual void ComPurge() = 0;
  // Nonzero when a received character is waiting.
  virtual int ComCharWaiting() = 0;
  // The next received character code, 0 when none is waiting. Never waits.
  virtual int ComReadChar() = 0;
  // Sends the bytes in order; waits while XOFF holds output; stops early
  // when the carrier is lost.
  virtual void ComSendString(std::string_view text) = 0;
  // Nonzero when the carrier is gone (EOF, hang-up, failed write, signal).
  virtual int ComCarrierLost() = 0;

  // What an idle wait waits on for caller input; no handle when none.
  virtual WaitHandle InputHandle() const { return {}; }
  // The wait saw input (or a hang-up) on InputHandle: the next question
  // whether a key waits is to look at the line, whatever it looked at a
  // moment ago.
  virtual void NoteInputReady() {}
  // True when the line can be closed and opened again during a call (the
  // idle port refresh); standard I/O and inherited sockets cannot.
  virtual bool CanReopen() const { return false; }

  // True while the caller's XOFF (or a peer that stopped reading) holds the
  // door's output back; the bytes stay queued and go out after XON.
  virtual bool OutputHeld() const { return false; }
  // Queues the bytes and sends what flow control allows without waiting;
  // the rest goes out on later calls of the channel.
  virtual void ComQueueString(std::string_view text) { ComSendString(text); }
  // While ComSendString waits on held output it calls `keep_waiting` about
  // every 200 ms; false ends the wait with the bytes still queued. The
  // function may throw (the door ending): the channel stays consistent.
  virtual void SetHoldWait(std::function<bool()> keep_waiting) {}
  // Forgets output still queued (the call is ending while output is held).
  virtual void DropOutput() {}
};

// No line at all: local mode.
class NullChannel : public CallerChannel {
 public:
  int ComOpen(int, int& irqOrStatus, int, int, int32_t, int, int) override {
    irqOrStatus = 6484;
    return 0;
  }
  void ComClose() override {}
  void ComPurge() override {}
  int ComCharWaiting() override { return 0; }
  int ComReadChar() override { return 0; }
  void ComSendString(std::string_view) override {}
  int ComCarrierLost() override { return 0; }
};

}  // namespace gabline
