// The local console of a local session whose standard input is no terminal
// (a scripted run, a test): nothing is shown, the bytes of standard input
// are the local keys (escape sequences decoded as an xterm's), and the end
// of standard input is reported so the door can end as on a lost carrier.
#pragma once

#include <string>
#include <vector>

#include "sys/clock.h"
#include "sys/local_console.h"
#include "terminal/key_decoder.h"

namespace gabline {

class StdinKeysConsole : public LocalConsole {
 public:
  // Reads descriptor `fd` (standard input unless a test passes a pipe). The
  // descriptor's flags are left as they are: it is read only after poll()
  // says there is something.
  explicit StdinKeysConsole(Clock& clock, int fd = 0);

  void Present(const LocalScreen&, bool) override {}
  // Hands out keys already taken in by Service(). Keys still in the pipe
  // stay there, so a start-up flush never eats a script given ahead.
  std::string ReadKey() override;
  bool KeyWaiting() override;
  std::vector<WaitHandle> WaitHandles() const override;
  // Takes what waits on the descriptor and lets the escape timer run.
  void Service() override;
  int NextDeadlineMs() const override;
  bool InputEnded() const override { return ended_ && !decoder_.HasKey(); }

 private:
  Clock& clock_;
  int fd_;
  bool ended_ = false;
  KeyDecoder decoder_;
};

// Reads what poll() says waits on `fd` (up to one buffer) without blocking,
// feeds it to `decoder` and lets its escape timer run. Once the input has
// ended (end of file, or an error other than an interruption) `ended` is
// set, a sequence begun at the very end is a key of its own, and `fd` is not
// read again.
void PumpKeys(int fd, KeyDecoder& decoder, bool& ended, int64_t now_ms);

}  // namespace gabline
