// The rules every caller channel applies to the bytes the caller sends
// before they become keys: the three Enter keys of telnet clients are one
// CR, and XON/XOFF are flow control, never keys.
#pragma once

#include <string>
#include <string_view>

namespace gabline {

inline constexpr char kXon = 17;   // Ctrl-Q: resume output
inline constexpr char kXoff = 19;  // Ctrl-S: pause output

class InputFolding {
 public:
  // With `xon_xoff` false, 17 and 19 are keys like any other.
  explicit InputFolding(bool xon_xoff = true) : xon_xoff_(xon_xoff) {}

  // Takes the bytes of one read and appends the keys among them to `keys`.
  // CR LF and CR NUL give one CR, also when the CR ended the previous read;
  // a LF or NUL after anything else stays. XOFF holds output, XON releases
  // it; neither is a key, and neither breaks a CR LF pair.
  void Feed(std::string_view bytes, std::string& keys);

  // True between the caller's XOFF and XON.
  bool OutputHeld() const { return held_; }
  void SetXonXoff(bool on);
  // Releases held output (the line was reopened).
  void Release() { held_ = false; }

 private:
  bool xon_xoff_;
  bool held_ = false;
  bool after_cr_ = false;  // the last key was a CR: a LF or NUL now is its partner
};

}  // namespace gabline
