// The sysop's local console: what shows the local screen model and where
// local keys come from. A real terminal (gabline LOCAL), nothing (a headless
// node) or a sysop monitor connection stands behind it, chosen at run time.
// Keys come out in the door's key-string form: one character for an ordinary
// key, character 0 followed by the PC scan code for an extended key.
#pragma once

#include <string>
#include <vector>

#include "sys/wait_handle.h"
#include "terminal/local_screen.h"

namespace gabline {

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  // Brings the view up to date with the model (only what changed).
  // `show` false means the sysop turned the local display off.
  virtual void Present(const LocalScreen& screen, bool show) = 0;
  // The next local key, or "" when none waits. Never blocks.
  virtual std::string ReadKey() = 0;
  // True when a key waits.
  virtual bool KeyWaiting() = 0;
  // What an idle wait should wait on for local keys or console work.
  virtual std::vector<WaitHandle> WaitHandles() const { return {}; }
  // Called after a wait woke on one of WaitHandles(), so the console can take
  // its bytes or serve its connections.
  virtual void Service() {}
  // Milliseconds until the console needs Service() again (an escape timer),
  // or -1 for no deadline.
  virtual int NextDeadlineMs() const { return -1; }
  // Runs the sysop's interactive shell with the terminal in normal mode;
  // returns when it ends. False when this console has no terminal for it.
  virtual bool RunShell() { return false; }
  // Restores whatever the console changed; called on every way out.
  virtual void Shutdown() {}
  // True once the local keyboard has ended for good (standard input closed
  // in a scripted local session): the door ends as on a lost carrier.
  virtual bool InputEnded() const { return false; }
};

// Reads and discards waiting local keys.
inline void FlushKeyboard(LocalConsole& console) {
  while (!console.ReadKey().empty()) {
  }
}

// A node without a local console.
class HeadlessConsole : public LocalConsole {
 public:
  void Present(const LocalScreen&, bool) override {}
  std::string ReadKey() override { return ""; }
  bool KeyWaiting() override { return false; }
};

}  // namespace gabline
