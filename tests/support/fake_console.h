// A local console for tests: keys are queued by the test, Present is
// counted.
#pragma once

#include <string>
#include <vector>

#include "sys/local_console.h"

namespace gabline {

class FakeConsole : public LocalConsole {
 public:
  void Present(const LocalScreen&, bool show) override {
    ++present_count;
    last_show = show;
  }
  std::string ReadKey() override {
    if (keys.empty()) return "";
    std::string k = keys.front();
    keys.erase(keys.begin());
    return k;
  }
  bool KeyWaiting() override { return !keys.empty(); }
  bool InputEnded() const override { return input_ended; }
  bool RunShell() override {
    ++shell_count;
    return true;
  }
  // Queues an ordinary key.
  void Press(char c) { keys.push_back(std::string(1, c)); }
  // Queues an extended key by scan code (cursor up 72, F10 68).
  void PressExtended(int scan) { keys.push_back(std::string{'\0', char(scan)}); }

  std::vector<std::string> keys;
  int present_count = 0;
  int shell_count = 0;
  bool last_show = true;
  bool input_ended = false;
};

}  // namespace gabline
