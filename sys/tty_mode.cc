#include "sys/tty_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace gabline {
namespace {

// The terminals to put back from an exit or signal path: a fixed table of
// plain data, since a signal handler may read it at any moment. A slot is
// published (fd set last) only once its settings are complete.
struct Saved {
  std::atomic<int> fd{-1};
  termios restore{};
};

constexpr int kSlots = 8;
Saved g_saved[kSlots];
std::atomic<bool> g_atexit_installed{false};

int TakeSlot(int fd, const termios& restore) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_saved[i].fd.load() != -1) continue;
    g_saved[i].restore = restore;
    g_saved[i].fd.store(fd);
    return i;
  }
  return -1;
}

}  // namespace

bool TtyMode::MakeRaw(int fd, const RawModeOptions& options) {
  Restore();
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  found_clocal_ = (t.c_cflag & CLOCAL) != 0;
  termios restore = t;
  if (!options.keep_hupcl) restore.c_cflag &= ~HUPCL;

  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (options.hardware_flow) t.c_cflag |= CRTSCTS;
  if (!options.keep_hupcl) t.c_cflag &= ~HUPCL;
  t.c_cflag |= CREAD;
  // Reads come only after poll() reported data: one byte is enough, and a
  // read of 0 then means the line hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  if (!g_atexit_installed.exchange(true)) std::atexit(RestoreAllTtyModes);
  slot_ = TakeSlot(fd, restore);
  fd_ = fd;
  if (slot_ < 0) return false;  // more terminals than anyone opens: leave it cooked
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    g_saved[slot_].fd.store(-1);
    slot_ = -1;
    return false;
  }
  return true;
}

void TtyMode::Restore() {
  if (slot_ < 0) return;
  // The slot may have been put back (and taken again) by RestoreAllTtyModes.
  int expected = fd_;
  if (g_saved[slot_].fd.compare_exchange_strong(expected, -1))
    tcsetattr(fd_, TCSANOW, &g_saved[slot_].restore);
  slot_ = -1;
  fd_ = -1;
}

void RestoreAllTtyModes() {
  for (Saved& s : g_saved) {
    const int fd = s.fd.exchange(-1);
    if (fd >= 0) tcsetattr(fd, TCSANOW, &s.restore);
  }
}

}  // namespace gabline
