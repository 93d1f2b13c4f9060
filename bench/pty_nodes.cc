/*
 * Runs processes on pseudo terminals, types into them and times what they send back. Start puts
 * each master in one epoll set under its index in nodes_; Pump drains the masters that are ready
 * and hands every chunk to Take, which answers cursor queries, strips escape sequences and stamps
 * awaited tokens. Send, the waits and StopAll call Pump while they are held up, so all nodes keep
 * being read while one is waited for. Nothing here is locked, so a farm belongs to one thread.
 */
#include "bench/pty_nodes.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace gabline::bench {
namespace {

constexpr char kDsrQuery[] = "\x1b[6n";
// sizeof counts the closing zero as well; without it the query is 4 bytes long.
constexpr size_t kDsrLen = sizeof kDsrQuery - 1;
// Text kept in front of a node's mark once it grows past this.
constexpr size_t kTrimAt = 1 << 20;

}  // namespace

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t ProcessCpuNs(pid_t pid) {
  clockid_t id;
  if (clock_getcpuclockid(pid, &id) != 0) return -1;
  timespec ts;
  if (clock_gettime(id, &ts) != 0) return -1;
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // For "VmRSS:   5120 kB" the six characters of the label are skipped; strtol passes over the
    // blanks and stops at the unit, giving 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

PtyFarm::PtyFarm() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw std::runtime_error("epoll_create1");
}

PtyFarm::~PtyFarm() {
  StopAll();
  if (epoll_ >= 0) close(epoll_);
}

size_t PtyFarm::Start(int number, const std::string& cwd, const std::vector<std::string>& argv,
                      const std::vector<std::string>& env) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error(std::string("forkpty: ") + strerror(errno));
  if (pid == 0) {
    // The modes are set in the child before execv, so the program finds them in place from its
    // first read.
    termios t;
    if (tcgetattr(0, &t) == 0) {
      t.c_iflag |= ICRNL | IXON;
      t.c_lflag |= ECHO | ICANON | ISIG;
      tcsetattr(0, TCSANOW, &t);
    }
    // _exit leaves out the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // putenv keeps the pointer it is given, hence a copy that is never freed.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    // The last argument keeps a TERM that is already set.
    setenv("TERM", "xterm", 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // Pump reads until EAGAIN; a blocking master would hang it after the last byte.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // Nodes started later must not inherit this master, or closing it here would not hang up the
  // terminal.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  PtyNode node;
  node.number = number;
  node.pid = pid;
  node.master = master;
  nodes_.push_back(std::move(node));
  epoll_event ev{};
  ev.events = EPOLLIN;
  // The index is stored rather than a pointer, because nodes_ may move its elements as it grows.
  ev.data.u64 = nodes_.size() - 1;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, master, &ev);
  return nodes_.size() - 1;
}

void PtyFarm::Send(size_t i, const std::string& bytes) {
  PtyNode& node = nodes_[i];
  size_t off = 0;
  while (off < bytes.size() && node.alive) {
    ssize_t n = write(node.master, bytes.data() + off, bytes.size() - off);
    if (n > 0) {
      off += size_t(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The terminal's input is full. Reading output meanwhile lets a node that is itself blocked
      // on writing get on; Pump also clears alive if it ended, which stops the loop.
      Pump(1);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void PtyFarm::Take(PtyNode& node, const char* data, size_t n, int64_t stamp) {
  // The door asks where the cursor is to learn whether the caller has
  // ANSI; a terminal answers at once.
  std::string window = node.dsr_tail + std::string(data, n);
  for (size_t at = window.find(kDsrQuery); at != std::string::npos;
       at = window.find(kDsrQuery, at + kDsrLen)) {
    static const std::string answer = "\x1b[1;1R";
    if (write(node.master, answer.data(), answer.size()) < 0) {
      // A node that cannot take the answer ends soon; the wait sees it.
    }
  }
  // Three bytes are kept, one less than the query: a query split as ESC [ 6 and n is found on the
  // next read, and one already answered cannot match again.
  node.dsr_tail = window.size() >= kDsrLen ? window.substr(window.size() - (kDsrLen - 1)) : window;

  for (size_t k = 0; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(data[k]);
    switch (node.esc_state) {
      case 0:
        if (c == 0x1b) {
          node.esc_state = 1;
        } else {
          node.text.push_back(char(c));
        }
        break;
      case 1:  // after ESC
        node.esc_state = c == '[' ? 2 : 0;
        break;
      case 2:  // inside CSI: parameters until a final byte
        // "ESC[1;33mHi" leaves "Hi": the digits and the semicolon lie below 0x40, and m ends the
        // sequence.
        if (c >= 0x40 && c <= 0x7e) node.esc_state = 0;
        break;
    }
  }
  node.last_read_ns = stamp;
  // The search starts at mark rather than at the new chunk, since a token may span two reads. Only
  // the first arrival is stamped, until the owner sets arrived_ns back to -1.
  if (!node.awaited.empty() && node.arrived_ns < 0 &&
      node.text.find(node.awaited, node.mark) != std::string::npos) {
    node.arrived_ns = stamp;
  }
  if (node.mark > kTrimAt) {
    node.text.erase(0, node.mark);
    node.mark = 0;
  }
}

bool PtyFarm::Pump(int timeout_ms) {
  epoll_event events[128];
  int n = epoll_wait(epoll_, events, 128, timeout_ms);
  if (n <= 0) return false;
  bool any = false;
  char buf[65536];
  for (int e = 0; e < n; ++e) {
    PtyNode& node = nodes_[events[e].data.u64];
    for (;;) {
      ssize_t got = read(node.master, buf, sizeof buf);
      // Taken before Take runs, so parsing time stays out of the stamp.
      const int64_t stamp = NowNs();
      if (got > 0) {
        any = true;
        Take(node, buf, size_t(got), stamp);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || (got < 0 && errno != EAGAIN)) {
        // EIO: the process closed its terminal (it ended).
        node.alive = false;
        // A hung-up master stays ready and would wake every later epoll_wait at once. It stays
        // open until StopAll.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, node.master, nullptr);
      }
      break;
    }
  }
  return any;
}

bool PtyFarm::WaitFor(size_t i, const std::string& needle, int limit_ms) {
  const int64_t deadline = NowNs() + int64_t(limit_ms) * 1000000;
  for (;;) {
    PtyNode& node = nodes_[i];
    size_t at = node.text.find(needle, node.mark);
    // Looked at before the deadline and alive, so text from a process that has already ended is
    // still found.
    if (at != std::string::npos) {
      node.mark = at + needle.size();
      return true;
    }
    const int64_t left = deadline - NowNs();
    if (left <= 0 || !node.alive) return false;
    // Rounded up, so the last fraction of a millisecond does not spin with a zero timeout: 2.4 ms
    // left waits up to 3.
    Pump(int(std::min<int64_t>(left / 1000000 + 1, 100)));
  }
}

bool PtyFarm::WaitAllArrived(int limit_ms) {
  const int64_t deadline = NowNs() + int64_t(limit_ms) * 1000000;
  for (;;) {
    bool all = true;
    for (const PtyNode& node : nodes_) {
      if (!node.awaited.empty() && node.arrived_ns < 0) all = false;
    }
    if (all) return true;
    const int64_t left = deadline - NowNs();
    if (left <= 0) return false;
    Pump(int(std::min<int64_t>(left / 1000000 + 1, 100)));
  }
}

void PtyFarm::StopAll() {
  for (PtyNode& node : nodes_) {
    // All are signalled first, so they close side by side and share one three-second limit.
    if (node.pid > 0) kill(node.pid, SIGTERM);
  }
  const int64_t deadline = NowNs() + 3000000000LL;
  for (PtyNode& node : nodes_) {
    if (node.pid <= 0) continue;
    int status;
    while (waitpid(node.pid, &status, WNOHANG) == 0) {
      if (NowNs() > deadline) {
        kill(node.pid, SIGKILL);
        waitpid(node.pid, &status, 0);
        break;
      }
      // A process writing its last output to a full terminal could not end unless it were read.
      Pump(10);
    }
    node.pid = -1;
  }
  for (PtyNode& node : nodes_) {
    if (node.master >= 0) close(node.master);
    node.master = -1;
  }
  nodes_.clear();
}

}  // namespace gabline::bench
