// Telnet mode of a caller channel: for BBSes that hand the door the
// caller's raw telnet connection. Commands and subnegotiations are taken
// out of the input, IAC IAC is one 0xFF, 0xFF in the output is doubled, and
// option requests are answered once each (so two ends never negotiate in a
// loop). Line ends are left to the channel's input folding.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace gabline {

class TelnetFilter {
 public:
  TelnetFilter();
  ~TelnetFilter();
  TelnetFilter(const TelnetFilter&) = delete;
  TelnetFilter& operator=(const TelnetFilter&) = delete;

  // Takes bytes from the wire. The caller's own bytes are appended to
  // `data`, answers to the other end's option requests to `reply` (to be
  // sent before any later output). A command split between reads is
  // completed by the next call.
  void Input(std::string_view wire, std::string& data, std::string& reply);

  // Appends `data` to `wire` with every 0xFF doubled.
  void Output(std::string_view data, std::string& wire);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gabline
