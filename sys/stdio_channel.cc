#include "sys/stdio_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gabline {
namespace {

// How long closing waits for room to send what is still queued.
constexpr int kCloseFlushMs = 2000;

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

}  // namespace

bool DescriptorOpenFor(int fd, int want) {
  const int fl = fcntl(fd, F_GETFL);
  if (fl < 0) return false;
  const int mode = fl & O_ACCMODE;
  return mode == O_RDWR || mode == want;
}

void RaiseModemLines(int fd) {
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &bits);  // fails harmlessly where there are no modem lines
}

void IgnoreSigpipeIfDefault() {
  struct sigaction old {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, nullptr);
  }
}

StdioChannel::StdioChannel(const ChannelOptions& options, int in_fd, int out_fd)
    : FdChannel(options), in_fd_(in_fd), out_fd_(out_fd) {}

StdioChannel::~StdioChannel() { ComClose(); }

int StdioChannel::ComOpen(int, int& irqOrStatus, int, int, int32_t, int flow, int fossil) {
  const bool usable = DescriptorOpenFor(in_fd_, O_RDONLY) && DescriptorOpenFor(out_fd_, O_WRONLY);
  if (fossil) irqOrStatus = usable ? kChannelReady : 0;
  if (!usable || Attached()) return 0;
  IgnoreSigpipeIfDefault();
  // The BBS's terminal keeps its speed, its hardware flow control and its
  // HUPCL: they are the BBS's to choose, and the descriptors stay its own.
  const RawModeOptions raw{.hardware_flow = false, .keep_hupcl = true};
  if (in_mode_.MakeRaw(in_fd_, raw)) RaiseModemLines(in_fd_);
  if (!SameTerminal(in_fd_, out_fd_)) out_mode_.MakeRaw(out_fd_, raw);
  Attach(in_fd_, out_fd_, flow);
  return 0;
}

void StdioChannel::ComClose() {
  Detach(kCloseFlushMs);
  in_mode_.Restore();
  out_mode_.Restore();
}

}  // namespace gabline
