// The caller's terminal settings while the door runs: raw mode (no echo, no
// line discipline, 8-bit characters, no kernel XON/XOFF: the channel does
// that itself so output held by XOFF never blocks the door), and the
// settings as found put back on every way out, also from an exit or signal
// path that never reaches the channel's close.
#pragma once

namespace gabline {

struct RawModeOptions {
  bool hardware_flow = false;  // turn RTS/CTS on (a serial device with flow 3)
  bool keep_hupcl = true;      // false: clear HUPCL, so the close never hangs up
};

class TtyMode {
 public:
  TtyMode() = default;
  ~TtyMode() { Restore(); }
  TtyMode(const TtyMode&) = delete;
  TtyMode& operator=(const TtyMode&) = delete;

  // Saves the settings of terminal `fd` and puts it in raw mode; the speed,
  // data bits and parity stay as found. False (nothing changed) when `fd`
  // is no terminal.
  bool MakeRaw(int fd, const RawModeOptions& options);
  // Puts back the settings found (with HUPCL cleared when asked). Does
  // nothing when MakeRaw did not change anything or Restore already ran.
  void Restore();
  // True when the settings as found ignore the modem's control lines
  // (CLOCAL: no carrier to watch). Valid after MakeRaw returned true.
  bool FoundIgnoringCarrier() const { return found_clocal_; }
  bool Active() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
  int fd_ = -1;
  bool found_clocal_ = false;
};

// Puts back the settings found of every terminal a channel put in raw mode
// and has not restored yet. Only tcsetattr is called: safe in a signal
// handler. Also run once at exit().
void RestoreAllTtyModes();

}  // namespace gabline
