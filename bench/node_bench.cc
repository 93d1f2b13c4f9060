// The door's figures at 100 nodes, measured on real processes: idle CPU,
// delivery and echo latency (a one-line and an 18-line message), the CPU
// one message wakes, the deliveries that fell back to files, resident set
// and private memory, start-up CPU, the CPU of the sysop's view watching
// the idle nodes; the same again without the sysop's
// settings, beside 10,000 unrelated files and without trusted notification;
// the latency as the number of nodes grows; and the comparison rows of the
// same run: the datagram floor (minimal programs that hand a message to
// each other in one datagram per recipient), the file floor (a message
// written once, linked under each recipient's name, each recipient nudged
// by a datagram) and an IRC server on loopback with one channel of as many
// minimal clients as the door has nodes.
//
//   node_bench --gabline PATH [--shim PATH] [--settings GABLINE.INI]
//              [--nodes N] [--idle-s S] [--view-s S] [--messages M] [--quick]
//              [--fanout-ms X --fanout-big-ms Y] [--key-rows]
//   node_bench --floor-node NODE NODES DIR      (the file floor's node)
//   node_bench --dgram-floor-node NODE NODES DIR (the datagram floor's node)
//
// --key-rows runs only the rows the goals compare (datagram floor, IRC,
// door with the settings, one line and 18), for repeats and for a run
// pinned to a few cores (taskset).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pty_nodes.h"

namespace gabline::bench {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- options

struct Options {
  std::string gabline;
  std::string shim;
  std::string self;
  // The sysop's settings the door runs with (the install template's
  // GABLINE.INI: recent lines on); empty: none.
  std::string settings;
  bool key_rows = false;
  int long_messages = 40;    // messages of 18 lines
  int plain_messages = 100;  // the door without GABLINE.INI
  int nodes = 100;
  int idle_s = 30;
  int messages = 200;
  // The sysop's view is watched for a minute and a second: every node's
  // time left changes once in it, as in any minute of an idle evening.
  int view_s = 61;
  int untrusted_idle_s = 10;
  int untrusted_messages = 40;
  int irc_messages = 100;
  int floor_idle_s = 10;
  int floor_messages = 100;
  int dgram_floor_messages = 200;
  int big_messages = 20;
  double fanout_ms = -1;
  double fanout_big_ms = -1;
  bool door_only = false;       // only the door's own run (for profiling)
  int door_only_unrelated = 0;  // unrelated files beside it there
  // The smaller door directories of the growth row (the full run is the
  // last step), each with this many messages.
  std::vector<int> growth = {10, 25, 50};
  int growth_messages = 60;
};

// The latency of one size of the growth row: door, datagram floor, file
// floor.
struct GrowthStep {
  int nodes = 0;
  double door_median = NAN, door_p99 = NAN, floor_median = NAN, floor_p99 = NAN;
  double dgram_median = NAN, dgram_p99 = NAN;
};

// ---------------------------------------------------------------- figures

struct Samples {
  std::vector<double> v;
  void Add(double x) { v.push_back(x); }
  double Pct(double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    size_t k = size_t(std::ceil(p / 100.0 * double(v.size()))) - (p > 0 ? 1 : 0);
    return v[std::min(k, v.size() - 1)];
  }
  double Median() { return Pct(50); }
  double Mean() const {
    if (v.empty()) return NAN;
    double s = 0;
    for (double x : v) s += x;
    return s / double(v.size());
  }
};

// One run of a design: what the table shows for it.
struct RunFigures {
  std::string name;
  double idle_cpu_pct = NAN;  // of one core, all nodes together
  double lat_median_ms = NAN, lat_p99_ms = NAN, lat_max_ms = NAN;
  double wake_cpu_ms = NAN;  // all processes, per message (median)
  double echo_p99_ms = NAN, echo_median_ms = NAN;
  double rss_mb = NAN, rss_max_mb = NAN;
  double private_mb = NAN, private_max_mb = NAN;  // memory no other process shares
  double startup_cpu_ms = NAN, startup_cpu_max_ms = NAN;
  int messages = 0, recipients = 0, lost = 0;
  // Deliveries that went by message file (each a name made for a
  // recipient): -1 when not counted.
  long by_file = -1;
  double view_cpu_pct = NAN;  // the sysop's view watching the idle nodes
};

std::string Fmt(double x, int prec = 2) {
  if (std::isnan(x)) return "-";
  char buf[64];
  snprintf(buf, sizeof buf, "%.*f", prec, x);
  return buf;
}

// ---------------------------------------------------------------- door dirs

std::string MakeTempDir(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    perror("mkdtemp");
    exit(1);
  }
  return buf.data();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A 52-line DOOR.SYS as a typical BBS writes it.
std::string DoorSys(int node) {
  const std::string name = "Caller" + std::to_string(node) + " Bench";
  const std::vector<std::string> lines = {"COM1:",       "38400",
                                          "8",           std::to_string(node),
                                          "38400",       "Y",
                                          "N",           "Y",
                                          "Y",           name,
                                          "Springfield", "555-1212",
                                          "555-1313",    "secret",
                                          "100",         "12",
                                          "12/01/26",    "3600",
                                          "60",          "GR",
                                          "24",          "N",
                                          "1,2,3",       "1",
                                          "12/31/99",    "42",
                                          "Z",           "3",
                                          "5",           "0",
                                          "9999",        "01/01/70",
                                          "C:\\BBS",     "C:\\BBS\\GEN",
                                          "Sysop",       "Caller" + std::to_string(node),
                                          "00:00",       "Y",
                                          "N",           "Y",
                                          "7",           "0",
                                          "12/01/26",    "10:00",
                                          "10:30",       "32768",
                                          "0",           "0",
                                          "0",           "None",
                                          "0",           "0"};
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

struct BenchDir {
  std::string root, door, quiet;
  // `settings`: a GABLINE.INI to copy into the door directory ("" none).
  explicit BenchDir(int unrelated, const std::string& settings = "") {
    root = MakeTempDir("gabline-bench");
    door = root + "/door";
    quiet = root + "/quiet";
    fs::create_directory(door);
    fs::create_directory(quiet);
    if (!settings.empty()) fs::copy_file(settings, door + "/GABLINE.INI");
    for (int i = 0; i < unrelated; ++i) {
      char name[32];
      snprintf(name, sizeof name, "/F%07d.DAT", i);
      WriteFile(door + name, "x");
    }
  }
  // The node's configuration file (its drop file beside it, outside the
  // door directory, as a BBS keeps one per node).
  std::string Node(int node) {
    const std::string dir = root + "/node" + std::to_string(node);
    fs::create_directory(dir);
    WriteFile(dir + "/DOOR.SYS", DoorSys(node));
    WriteFile(dir + "/GAB.CFG", dir + "/DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n");
    return dir + "/GAB.CFG";
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Counts the message files made in a door directory: every name "PU*"
// created or moved into it is one delivery by file.
class FileDeliveries {
 public:
  explicit FileDeliveries(const std::string& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FileDeliveries() {
    if (fd_ >= 0) close(fd_);
  }
  // The count so far (-1 when the directory cannot be watched).
  long Count() {
    if (fd_ < 0) return -1;
    alignas(inotify_event) char buf[65536];
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
        if (e->mask & IN_Q_OVERFLOW) overflowed_ = true;
        if (e->len >= 2 && (e->name[0] | 0x20) == 'p' && (e->name[1] | 0x20) == 'u') ++count_;
        off += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return overflowed_ ? -1 : count_;
  }

 private:
  int fd_ = -1;
  long count_ = 0;
  bool overflowed_ = false;
};

// The memory only this process has (private clean and dirty pages) in kB;
// -1 when it is gone.
long PrivateKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  long kb = -1;
  while (std::getline(in, line)) {
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
      kb = std::max(kb, 0L) + std::strtol(line.c_str() + 14, nullptr, 10);
  }
  return kb;
}

// Resident set and private memory of every process, median and maximum.
void MemoryOf(PtyFarm& farm, RunFigures& fig) {
  Samples rss, priv;
  for (size_t i = 0; i < farm.size(); ++i) {
    rss.Add(double(ResidentKb(farm[i].pid)) / 1024.0);
    priv.Add(double(PrivateKb(farm[i].pid)) / 1024.0);
  }
  fig.rss_mb = rss.Median();
  fig.rss_max_mb = rss.Pct(100);
  fig.private_mb = priv.Median();
  fig.private_max_mb = priv.Pct(100);
}

int64_t TotalCpuNs(PtyFarm& farm) {
  int64_t sum = 0;
  for (size_t i = 0; i < farm.size(); ++i) {
    int64_t c = ProcessCpuNs(farm[i].pid);
    if (c > 0) sum += c;
  }
  return sum;
}

void PumpFor(PtyFarm& farm, int ms) {
  const int64_t end = NowNs() + int64_t(ms) * 1000000;
  for (;;) {
    int64_t left = end - NowNs();
    if (left <= 0) return;
    farm.Pump(int(left / 1000000 + 1));
  }
}

// Idle CPU of all processes over `seconds`, in per cent of one core.
double IdleCpuPct(PtyFarm& farm, int seconds) {
  const int64_t c0 = TotalCpuNs(farm), t0 = NowNs();
  PumpFor(farm, seconds * 1000);
  const int64_t c1 = TotalCpuNs(farm), t1 = NowNs();
  return 100.0 * double(c1 - c0) / double(t1 - t0);
}

std::string Token(int m) {
  char buf[32];
  snprintf(buf, sizeof buf, "q%04dz", m);
  return buf;
}

// ---------------------------------------------------------------- the door

// The way to the command prompt: needle seen, then the keys a caller types.
struct Step {
  const char* needle;
  const char* keys;
};
constexpr Step kJoin[] = {
    {"Press", "\r"},                  // the brief screen's Enter prompt
    {"Press", "\r"},                  // the banner's
    {"Enter Alias to Use Here", ""},  // start-up ends here; the alias follows
    {"Other People In Gabline", ""},
};
constexpr size_t kAliasStep = 2;

enum class Watch { kTrusted, kOff, kSilent };

const char* WatchName(Watch w) {
  switch (w) {
    case Watch::kTrusted:
      return "trusted";
    case Watch::kOff:
      return "off";
    case Watch::kSilent:
      return "silent";
  }
  return "?";
}

// Starts `n` door nodes in `dir` and drives them all to the command prompt
// at once. Records start-up CPU and resident set. False on a hang.
bool StartDoors(const Options& o, BenchDir& dir, PtyFarm& farm, Watch watch, int n,
                RunFigures& fig) {
  std::vector<std::string> env;
  if (watch != Watch::kTrusted) {
    env.push_back("LD_PRELOAD=" + o.shim);
    env.push_back(std::string("GABLINE_BENCH_WATCH=") + (watch == Watch::kOff ? "off" : "silent"));
    env.push_back("GABLINE_BENCH_QUIET_DIR=" + dir.quiet);
  }
  for (int k = 1; k <= n; ++k) farm.Start(k, dir.door, {o.gabline, dir.Node(k), "/FD"}, env);
  std::vector<size_t> step(size_t(n), 0);
  Samples startup;
  const int64_t deadline = NowNs() + 120 * 1000000000LL;
  for (;;) {
    bool all = true;
    for (size_t i = 0; i < size_t(n); ++i) {
      PtyNode& node = farm[i];
      while (step[i] < std::size(kJoin)) {
        const Step& s = kJoin[step[i]];
        size_t at = node.text.find(s.needle, node.mark);
        if (at == std::string::npos) break;
        node.mark = at + strlen(s.needle);
        if (step[i] == kAliasStep) {
          startup.Add(double(ProcessCpuNs(node.pid)) / 1e6);
          farm.Send(i, "Caller" + std::to_string(node.number) + "\r");
        } else {
          farm.Send(i, s.keys);
        }
        ++step[i];
      }
      // The listing of the others pauses at every screenful until the
      // command prompt comes.
      while (step[i] == std::size(kJoin)) {
        size_t press = node.text.find("Press", node.mark);
        size_t prompt = node.text.find("Command", node.mark);
        if (prompt != std::string::npos && (press == std::string::npos || prompt < press)) {
          node.mark = prompt + 7;
          ++step[i];
        } else if (press != std::string::npos) {
          node.mark = press + 5;
          farm.Send(i, "\r");
        } else {
          break;
        }
      }
      if (step[i] <= std::size(kJoin)) {
        all = false;
        if (!node.alive) {
          fprintf(stderr, "node %d ended before the prompt (step %zu); it sent:\n%s\n", node.number,
                  step[i], node.text.substr(0, 3000).c_str());
          return false;
        }
      }
    }
    if (all) break;
    if (NowNs() > deadline) {
      for (size_t i = 0; i < size_t(n); ++i)
        if (step[i] <= std::size(kJoin))
          fprintf(stderr, "node %d stuck at step %zu; it sent:\n%s\n", farm[i].number, step[i],
                  farm[i]
                      .text.substr(farm[i].text.size() > 2000 ? farm[i].text.size() - 2000 : 0)
                      .c_str());
      return false;
    }
    farm.Pump(50);
  }
  fig.startup_cpu_ms = startup.Median();
  fig.startup_cpu_max_ms = startup.Pct(100);
  // Let the joins' own wake-ups pass before anything is measured.
  PumpFor(farm, 1500);
  MemoryOf(farm, fig);
  return true;
}

// Presses the Enter that sends node `s`'s message and waits for its token on
// every other node: the delivery latency of each recipient, the CPU all
// nodes spent on the message, and the recipients it never reached. True
// when every recipient showed it.
bool DeliverAndMeasure(PtyFarm& farm, size_t s, const std::string& token, Samples& lat,
                       Samples& wake, int& lost) {
  const size_t n = farm.size();
  for (size_t i = 0; i < n; ++i) {
    farm[i].awaited = i == s ? "" : token;
    farm[i].arrived_ns = -1;
    farm[i].mark = farm[i].text.size();
  }
  // Let the echo of the last key settle, so its own cost stays out.
  PumpFor(farm, 2);
  const int64_t c0 = TotalCpuNs(farm);
  const int64_t t0 = NowNs();
  farm.Send(s, "\r");  // the empty line ends the message
  const bool all = farm.WaitAllArrived(10000);
  for (size_t i = 0; i < n; ++i) {
    if (i == s) continue;
    if (farm[i].arrived_ns < 0) {
      ++lost;
      continue;
    }
    lat.Add(double(farm[i].arrived_ns - t0) / 1e6);
    farm[i].mark = farm[i].text.size();
  }
  farm.WaitFor(s, "Command", 10000);
  // The late wake-ups of files still arriving belong to this message.
  PumpFor(farm, 30);
  wake.Add(double(TotalCpuNs(farm) - c0) / 1e6);
  for (size_t i = 0; i < n; ++i) farm[i].awaited.clear();
  return all;
}

// Line `k` (1-based) of an 18-line message: 69 characters (the editor ends
// a line by itself at 70), the last one ending in the message's token.
std::string LongLine(int k, const std::string& token) {
  std::string line = "line " + std::to_string(k) + " ";
  const std::string tail = k == 18 ? " " + token : "";
  line += std::string(69 - line.size() - tail.size(), char('a' + k % 26));
  return line + tail;
}

// Types the first 17 lines of an 18-line message on node `s` (each
// followed by the composer's next prompt) and the 18th without its Enter.
bool TypeLongMessage(PtyFarm& farm, size_t s, const std::string& token) {
  for (int k = 1; k <= 17; ++k) {
    farm.Send(s, LongLine(k, token) + "\r");
    if (!farm.WaitFor(s, ">", 10000)) return false;
  }
  const std::string last = LongLine(18, token);
  farm.Send(s, last);
  return farm.WaitFor(s, token, 10000);
}

// Sends `messages` public messages of `lines` lines (1 or 18) from rotating
// nodes; every other node must show each. Measures delivery and echo
// latency and the CPU per message.
void DoorMessages(PtyFarm& farm, int messages, RunFigures& fig, bool echo, int lines = 1) {
  Samples lat, wake, echo_ms;
  const size_t n = farm.size();
  int lost = 0;
  for (int m = 0; m < messages; ++m) {
    const size_t s = (size_t(m) * 37) % n;
    const std::string token = Token(m);
    const std::string text = "hello from the bench " + token;
    farm.Send(s, "E");
    if (!farm.WaitFor(s, ">", 10000)) {
      fprintf(stderr, "node %d: no message prompt\n", farm[s].number);
      return;
    }
    if (lines == 18) {
      // The 18th line's Enter sends it: the composer stops by itself.
      if (!TypeLongMessage(farm, s, token)) return;
    } else {
      for (char c : text) {
        farm[s].mark = farm[s].text.size();
        const int64_t t0 = NowNs();
        farm.Send(s, std::string(1, c));
        if (!farm.WaitFor(s, std::string(1, c), 10000)) return;
        if (echo) echo_ms.Add(double(farm[s].last_read_ns - t0) / 1e6);
      }
      farm.Send(s, "\r");
      if (!farm.WaitFor(s, ">", 10000)) return;
    }
    const bool all = DeliverAndMeasure(farm, s, token, lat, wake, lost);
    if (!all && lost > 3 * int(n)) break;
  }
  fig.messages = messages;
  fig.recipients = int(lat.v.size());
  fig.lost = lost;
  fig.lat_median_ms = lat.Median();
  fig.lat_p99_ms = lat.Pct(99);
  fig.lat_max_ms = lat.Pct(100);
  fig.wake_cpu_ms = wake.Median();
  fig.echo_median_ms = echo_ms.Median();
  fig.echo_p99_ms = echo_ms.Pct(99);
}

// The sysop's view (gabline MONITOR on a terminal of its own) watching the
// farm's idle nodes: its CPU over `seconds`, in per cent of one core, once
// it has drawn them and every node's watch has said its status.
double ViewCpuPct(const Options& o, BenchDir& dir, PtyFarm& farm, int seconds) {
  const size_t view = farm.Start(0, dir.door, {o.gabline, "MONITOR"}, {"TERM=xterm"});
  if (!farm.WaitFor(view, "Enter/0-9 attach", 20000)) {
    fprintf(stderr, "the sysop's view did not come up; it sent:\n%s\n",
            farm[view].text.substr(0, 2000).c_str());
    return NAN;
  }
  PumpFor(farm, 3000);
  const int64_t c0 = ProcessCpuNs(farm[view].pid), t0 = NowNs();
  PumpFor(farm, seconds * 1000);
  const int64_t c1 = ProcessCpuNs(farm[view].pid), t1 = NowNs();
  if (c0 < 0 || c1 < 0) return NAN;
  return 100.0 * double(c1 - c0) / double(t1 - t0);
}

// How a door run is set up beyond its size.
struct DoorSetup {
  int unrelated = 0;  // unrelated files in the door directory
  Watch watch = Watch::kTrusted;
  bool settings = true;  // with Options::settings as GABLINE.INI
  int lines = 1;         // lines per message
  int view_s = 0;        // the sysop's view watched this long afterwards
};

std::optional<RunFigures> DoorRun(const Options& o, const std::string& name, const DoorSetup& setup,
                                  int idle_s, int messages) {
  const bool settings = setup.settings && !o.settings.empty();
  fprintf(stderr, "-- %s: %d nodes, %d unrelated files, notification %s, %s, %d-line messages\n",
          name.c_str(), o.nodes, setup.unrelated, WatchName(setup.watch),
          settings ? "GABLINE.INI of the template" : "no GABLINE.INI", setup.lines);
  BenchDir dir(setup.unrelated, settings ? o.settings : "");
  PtyFarm farm;
  RunFigures fig;
  fig.name = name;
  if (!StartDoors(o, dir, farm, setup.watch, o.nodes, fig)) return std::nullopt;
  if (idle_s > 0) {
    // Within 5 s of a change of the door directory (the joins changed it)
    // every node searches it (again once the change is 2 s old, as a
    // stamp may be that coarse): that belongs to the joins, not to idling.
    PumpFor(farm, 8000);
    fig.idle_cpu_pct = IdleCpuPct(farm, idle_s);
  }
  FileDeliveries files(dir.door);
  DoorMessages(farm, messages, fig, setup.lines == 1, setup.lines);
  fig.by_file = files.Count();
  // Last, so that it is no node of the messages' rounds.
  if (setup.view_s > 0) fig.view_cpu_pct = ViewCpuPct(o, dir, farm, setup.view_s);
  farm.StopAll();
  return fig;
}

// ---------------------------------------------------------------- the floor

// The least a design that gives every recipient its own file needs, done
// well: a line typed on one node is written once (under a temporary name)
// and linked under one name per recipient, each recipient nudged by a
// datagram to its own socket with the name as soon as its name exists; a
// recipient, woken by the datagram with the name in hand, reads its file,
// shows it and removes its name. No presence files, no lockouts, no
// directory watch, no search.
std::string FloorSocket(const std::string& dir, int node) {
  return dir + "/W" + std::to_string(node) + ".SOC";
}

// A floor node's terminal: no echo by the line discipline (the node echoes
// itself), keys one at a time, Enter as LF.
void FloorTerminal() {
  termios t;
  if (tcgetattr(0, &t) == 0) {
    t.c_lflag &= ~tcflag_t(ECHO | ICANON);
    t.c_iflag |= ICRNL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &t);
  }
}

// A datagram socket bound to `path` (replacing what is there); -1 when it
// cannot be made.
int FloorSocketBound(const std::string& path) {
  const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  unlink(addr.sun_path);
  if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  return sock;
}

// A floor node's loop: "Command" first, then every key typed goes to `key`
// and every time its socket is readable `datagrams` runs; either answering
// false ends the node.
template <typename Key, typename Datagrams>
int FloorLoop(int sock, Key& key, Datagrams& datagrams) {
  printf("Command\r\n");
  fflush(stdout);
  for (;;) {
    pollfd p[2] = {{0, POLLIN, 0}, {sock, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[0].revents) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) return 0;
      for (ssize_t i = 0; i < n; ++i)
        if (!key(buf[i])) return 0;
    }
    if (p[1].revents && !datagrams()) return 0;
  }
}

int FloorNode(int self, int nodes, const std::string& dir) {
  FloorTerminal();
  const int sock = FloorSocketBound(FloorSocket(dir, self));
  if (sock < 0) return 1;
  std::vector<sockaddr_un> peers(size_t(nodes) + 1);
  for (int k = 1; k <= nodes; ++k) {
    peers[size_t(k)].sun_family = AF_UNIX;
    snprintf(peers[size_t(k)].sun_path, sizeof peers[0].sun_path, "%s",
             FloorSocket(dir, k).c_str());
  }
  std::string line;
  long seq = 0;
  auto key = [&](char c) {
    if (c != '\n') {
      line.push_back(c);
      return write(1, &c, 1) >= 0;  // the echo
    }
    char tmp[256];
    snprintf(tmp, sizeof tmp, "%s/~T%d_%ld.%d", dir.c_str(), self, seq, self);
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::string body = line + "\r\n";
      if (write(fd, body.data(), body.size()) < 0) {
      }
      close(fd);
      for (int k = 1; k <= nodes; ++k) {
        if (k == self) continue;
        char name[64], path[256];
        snprintf(name, sizeof name, "PU%d_%ld.%d", self, seq, k);
        snprintf(path, sizeof path, "%s/%s", dir.c_str(), name);
        if (link(tmp, path) != 0) continue;
        sendto(sock, name, strlen(name), MSG_DONTWAIT,
               reinterpret_cast<sockaddr*>(&peers[size_t(k)]), sizeof peers[0]);
      }
      unlink(tmp);
    }
    ++seq;
    line.clear();
    printf("\r\nCommand\r\n");
    fflush(stdout);
    return true;
  };
  auto datagrams = [&] {
    char name[256];
    ssize_t n;
    while ((n = recv(sock, name, sizeof name - 1, MSG_DONTWAIT)) > 0) {
      name[n] = '\0';
      const std::string path = dir + "/" + name;
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char body[4096];
      ssize_t got = read(fd, body, sizeof body);
      close(fd);
      if (got > 0 && write(1, body, size_t(got)) < 0) return false;
      unlink(path.c_str());
    }
    return true;
  };
  return FloorLoop(sock, key, datagrams);
}

// The least a design that hands every recipient the message in a datagram
// needs: each node binds a datagram socket of its own; the lines a caller
// types are kept until an empty line (or the 18th line) and then sent to
// every other node in one datagram each, in one sendmmsg with one address
// per datagram; a recipient writes what a datagram holds to its terminal in
// one write. No files, no watch, no presence or lockout tests.
std::string DgramFloorSocket(const std::string& dir, int node) {
  return dir + "/D" + std::to_string(node) + ".SOC";
}

int DgramFloorNode(int self, int nodes, const std::string& dir) {
  FloorTerminal();
  const int sock = FloorSocketBound(DgramFloorSocket(dir, self));
  if (sock < 0) return 1;
  int room = 1 << 20;
  setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  std::vector<sockaddr_un> peers;
  for (int k = 1; k <= nodes; ++k) {
    if (k == self) continue;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", DgramFloorSocket(dir, k).c_str());
    peers.push_back(a);
  }
  std::vector<mmsghdr> msgs(peers.size());
  std::vector<iovec> iov(peers.size());
  std::string line, message;
  int lines = 0;
  auto send_message = [&] {
    for (size_t i = 0; i < peers.size(); ++i) {
      iov[i] = iovec{message.data(), message.size()};
      msgs[i] = mmsghdr{};
      msgs[i].msg_hdr.msg_name = &peers[i];
      msgs[i].msg_hdr.msg_namelen = sizeof peers[i];
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    for (size_t i = 0; i < msgs.size();) {
      const int n = sendmmsg(sock, &msgs[i], unsigned(msgs.size() - i), MSG_DONTWAIT);
      i += n > 0 ? size_t(n) : 1;
    }
    message.clear();
    lines = 0;
    printf("\r\nCommand\r\n");
    fflush(stdout);
  };
  auto key = [&](char c) {
    if (c != '\n') {
      line.push_back(c);
      return write(1, &c, 1) >= 0;  // the echo
    }
    // Enter: a line of the message, or the empty line that sends it.
    if (!line.empty()) {
      message += line + "\r\n";
      ++lines;
      line.clear();
      if (lines == 18) {
        send_message();
      } else if (write(1, "\r\n>", 3) < 0) {
        return false;
      }
    } else if (lines > 0) {
      send_message();
    }
    return true;
  };
  auto datagrams = [&] {
    char body[65536];
    for (;;) {
      const ssize_t got = recv(sock, body, sizeof body, MSG_DONTWAIT);
      if (got <= 0) return true;
      if (write(1, body, size_t(got)) < 0) return false;
    }
  };
  return FloorLoop(sock, key, datagrams);
}

// Which floor a floor run measures.
enum class Floor { kFiles, kDatagrams };

std::optional<RunFigures> FloorRun(const Options& o, Floor kind, int idle_s, int messages,
                                   int lines = 1) {
  const bool dgram = kind == Floor::kDatagrams;
  fprintf(stderr, "-- %s floor: %d nodes, %d-line messages\n", dgram ? "datagram" : "file", o.nodes,
          lines);
  BenchDir dir(0);
  PtyFarm farm;
  RunFigures fig;
  fig.name = dgram ? "datagram floor" : "file floor";
  for (int k = 1; k <= o.nodes; ++k)
    farm.Start(k, dir.door,
               {o.self, dgram ? "--dgram-floor-node" : "--floor-node", std::to_string(k),
                std::to_string(o.nodes), dir.door});
  for (size_t i = 0; i < farm.size(); ++i) {
    if (!farm.WaitFor(i, "Command", 10000)) return std::nullopt;
  }
  PumpFor(farm, 300);
  MemoryOf(farm, fig);
  if (idle_s > 0) fig.idle_cpu_pct = IdleCpuPct(farm, idle_s);
  Samples lat, wake, echo_ms;
  const size_t n = farm.size();
  int lost = 0;
  for (int m = 0; m < messages; ++m) {
    const size_t s = (size_t(m) * 37) % n;
    const std::string token = Token(m);
    const std::string text = "hello from the bench " + token;
    if (lines == 18) {
      if (!TypeLongMessage(farm, s, token)) return std::nullopt;
    } else {
      for (char c : text) {
        farm[s].mark = farm[s].text.size();
        const int64_t t0 = NowNs();
        farm.Send(s, std::string(1, c));
        if (!farm.WaitFor(s, std::string(1, c), 10000)) return std::nullopt;
        echo_ms.Add(double(farm[s].last_read_ns - t0) / 1e6);
      }
      // As a caller of the door ends the line and then the message.
      if (dgram) {
        farm.Send(s, "\r");
        if (!farm.WaitFor(s, ">", 10000)) return std::nullopt;
      }
    }
    DeliverAndMeasure(farm, s, token, lat, wake, lost);
  }
  fig.messages = messages;
  fig.recipients = int(lat.v.size());
  fig.lost = lost;
  fig.lat_median_ms = lat.Median();
  fig.lat_p99_ms = lat.Pct(99);
  fig.lat_max_ms = lat.Pct(100);
  fig.wake_cpu_ms = wake.Median();
  fig.echo_median_ms = echo_ms.Median();
  fig.echo_p99_ms = echo_ms.Pct(99);
  farm.StopAll();
  return fig;
}

// ---------------------------------------------------------------- IRC

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

struct IrcClient {
  int fd = -1;
  std::string in;
  bool Connect(int port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
  }
  void Send(const std::string& s) {
    if (write(fd, s.data(), s.size()) < 0) {
    }
  }
  // Reads until `needle` arrives; answers PING. Returns the stamp of the
  // read that brought it, or -1.
  int64_t WaitFor(const std::string& needle, int limit_ms) {
    const int64_t deadline = NowNs() + int64_t(limit_ms) * 1000000;
    for (;;) {
      size_t at = in.find(needle);
      if (at != std::string::npos) {
        in.erase(0, at + needle.size());
        return last;
      }
      int64_t left = deadline - NowNs();
      if (left <= 0) return -1;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(left / 1000000 + 1)) <= 0) continue;
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      last = NowNs();
      if (n <= 0) return -1;
      in.append(buf, size_t(n));
      size_t ping = in.find("PING ");
      if (ping != std::string::npos) {
        size_t eol = in.find("\r\n", ping);
        if (eol != std::string::npos) Send("PONG " + in.substr(ping + 5, eol - ping - 5) + "\r\n");
      }
    }
  }
  int64_t last = 0;
  ~IrcClient() {
    if (fd >= 0) close(fd);
  }
};

struct IrcFigures {
  double median_ms = NAN, p99_ms = NAN, wake_cpu_ms = NAN;
  int clients = 0;
  bool ok = false;
};

// Reads every ready client until each of `waiting` has `token` or
// `limit_ms` passed; the stamp of the read that brought it goes to
// `arrived` (-1 when it never came). Answers PING on the way.
void IrcCollect(std::vector<IrcClient>& clients, const std::vector<size_t>& waiting,
                const std::string& token, std::vector<int64_t>& arrived, int limit_ms) {
  const int64_t deadline = NowNs() + int64_t(limit_ms) * 1000000;
  std::vector<pollfd> fds;
  std::vector<size_t> index;
  for (size_t i : waiting) {
    arrived[i] = -1;
    fds.push_back(pollfd{clients[i].fd, POLLIN, 0});
    index.push_back(i);
  }
  size_t left = waiting.size();
  while (left > 0) {
    const int64_t rest = deadline - NowNs();
    if (rest <= 0) return;
    if (poll(fds.data(), nfds_t(fds.size()), int(rest / 1000000 + 1)) <= 0) continue;
    for (size_t f = 0; f < fds.size(); ++f) {
      if (fds[f].revents == 0) continue;
      IrcClient& c = clients[index[f]];
      char buf[65536];
      const ssize_t n = read(c.fd, buf, sizeof buf);
      const int64_t stamp = NowNs();
      if (n <= 0) {
        fds[f].fd = -1;
        continue;
      }
      c.in.append(buf, size_t(n));
      size_t ping = c.in.find("PING ");
      if (ping != std::string::npos) {
        size_t eol = c.in.find("\r\n", ping);
        if (eol != std::string::npos)
          c.Send("PONG " + c.in.substr(ping + 5, eol - ping - 5) + "\r\n");
      }
      if (arrived[index[f]] < 0 && c.in.find(token) != std::string::npos) {
        arrived[index[f]] = stamp;
        c.in.clear();
        fds[f].fd = -1;  // done with this one for the message
        --left;
      }
    }
  }
}

// ngircd on 127.0.0.1 with its own configuration file; `clients` minimal
// clients in one channel, the senders rotating over them as over the
// door's nodes, every other client reading each line.
IrcFigures IrcRun(int clients_n, int messages) {
  IrcFigures out;
  fprintf(stderr, "-- IRC server on loopback, %d clients in one channel\n", clients_n);
  const std::string dir = MakeTempDir("gabline-irc");
  const int port = FreePort();
  const std::string conf = dir + "/ngircd.conf";
  WriteFile(dir + "/motd", "bench\n");
  // Started as root, the server would switch to another account, and its
  // CPU clock could no longer be read: it keeps the harness's own.
  const std::string account = "ServerUID = " + std::to_string(getuid()) +
                              "\nServerGID = " + std::to_string(getgid()) + "\n";
  WriteFile(conf,
            "[Global]\n"
            "Name = bench.irc.local\n"
            "Info = bench\n" +
                account +
                "Listen = 127.0.0.1\n"
                "Ports = " +
                std::to_string(port) +
                "\n"
                "MotdFile = " +
                dir +
                "/motd\n"
                "PidFile = " +
                dir +
                "/ngircd.pid\n"
                "[Limits]\n"
                "MaxConnectionsIP = 0\n"
                "MaxConnections = 0\n"
                "PingTimeout = 600\n"
                "[Options]\n"
                "DNS = no\n"
                "Ident = no\n"
                "PAM = no\n");
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl("/usr/sbin/ngircd", "ngircd", "--nodaemon", "--config", conf.c_str(), nullptr);
    _exit(127);
  }
  std::vector<IrcClient> clients(static_cast<size_t>(clients_n));
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    usleep(50000);
    IrcClient probe;
    up = probe.Connect(port);
  }
  bool reg = up;
  for (size_t i = 0; reg && i < clients.size(); ++i) {
    const std::string nick = "u" + std::to_string(i + 1);
    reg = clients[i].Connect(port);
    if (reg) clients[i].Send("NICK " + nick + "\r\nUSER " + nick + " 0 * :bench\r\n");
  }
  for (size_t i = 0; reg && i < clients.size(); ++i) reg = clients[i].WaitFor(" 001 ", 10000) >= 0;
  for (size_t i = 0; reg && i < clients.size(); ++i) {
    clients[i].Send("JOIN #bench\r\n");
    reg = clients[i].WaitFor(" 366 ", 10000) >= 0;
  }
  if (reg) {
    // The other members' joins are still arriving: read them away.
    for (auto& c : clients) {
      c.WaitFor("\x01never\x01", 50);
      c.in.clear();
    }
    Samples lat, wake;
    std::vector<int64_t> arrived(clients.size(), -1);
    const size_t n = clients.size();
    for (int m = 0; m < messages; ++m) {
      const size_t from = (size_t(m) * 37) % n;
      std::vector<size_t> waiting;
      for (size_t i = 0; i < n; ++i)
        if (i != from) waiting.push_back(i);
      const std::string token = Token(m);
      const int64_t c0 = ProcessCpuNs(pid);
      const int64_t t0 = NowNs();
      clients[from].Send("PRIVMSG #bench :hello from the bench " + token + "\r\n");
      IrcCollect(clients, waiting, token, arrived, 10000);
      for (size_t i : waiting)
        if (arrived[i] >= 0) lat.Add(double(arrived[i] - t0) / 1e6);
      wake.Add(double(ProcessCpuNs(pid) - c0) / 1e6);
      // Each client sends only every n-th line, far below the server's
      // flood limit; the pause keeps one message's costs apart from the
      // next, as the door's typing does.
      usleep(20000);
    }
    out.median_ms = lat.Median();
    out.p99_ms = lat.Pct(99);
    out.wake_cpu_ms = wake.Median();
    out.clients = clients_n;
    out.ok = !lat.v.empty();
  } else {
    fprintf(stderr, "IRC server did not come up or refused the clients\n");
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return out;
}

// ---------------------------------------------------------------- report

std::string Machine() {
  std::string model;
  std::ifstream cpu("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpu, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname u{};
  uname(&u);
  cpu_set_t set;
  CPU_ZERO(&set);
  const int allowed = sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : int(sysconf(_SC_NPROCESSORS_ONLN));
  double load[3] = {NAN, NAN, NAN};
  getloadavg(load, 3);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores (" +
         std::to_string(allowed) + " allowed), Linux " + u.release + ", load average " +
         Fmt(load[0], 2) + " " + Fmt(load[1], 2) + " " + Fmt(load[2], 2);
}

void Row(const std::string& figure, const std::string& value, const std::string& dgram,
         const std::string& floor, const std::string& irc, const std::string& goal,
         const std::string& met) {
  printf("| %-40s | %-17s | %-12s | %-12s | %-10s | %-16s | %-4s |\n", figure.c_str(),
         value.c_str(), dgram.c_str(), floor.c_str(), irc.c_str(), goal.c_str(), met.c_str());
}

void Rule() {
  printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(19, '-').c_str(),
         std::string(14, '-').c_str(), std::string(14, '-').c_str(), std::string(12, '-').c_str(),
         std::string(18, '-').c_str(), std::string(6, '-').c_str());
}

std::string Ratio(double a, double b) {
  if (std::isnan(a) || std::isnan(b) || b <= 0) return "-";
  return Fmt(a / b, 2) + "x";
}

bool Within(double a, double b, double factor) {
  return !std::isnan(a) && !std::isnan(b) && a <= factor * b;
}

const char* Met(bool ok) { return ok ? "yes" : "NO"; }

std::string WithMax(double v, double max) { return Fmt(v, 2) + " (" + Fmt(max, 2) + ")"; }

std::string Files(const RunFigures& f) {
  if (f.by_file < 0) return "-";
  return std::to_string(f.by_file) + " of " + std::to_string(f.recipients + f.lost);
}

// What every run compares: the door against the datagram floor and the IRC
// server (median, p99, wake-up CPU), one line and 18.
struct KeyRows {
  RunFigures door, dgram, door18, dgram18;
  IrcFigures irc;
};

// `fl`: the file floor of the same run, when it was measured.
void KeyTable(const KeyRows& k, const RunFigures* fl = nullptr) {
  const RunFigures &d = k.door, &f = k.dgram;
  Row("delivery latency median, ms", Fmt(d.lat_median_ms, 3), Fmt(f.lat_median_ms, 3),
      fl ? Fmt(fl->lat_median_ms, 3) : "", Fmt(k.irc.median_ms, 3), "< 2",
      Met(d.lat_median_ms < 2.0));
  Row("delivery latency p99, ms", Fmt(d.lat_p99_ms, 3), Fmt(f.lat_p99_ms, 3),
      fl ? Fmt(fl->lat_p99_ms, 3) : "", Fmt(k.irc.p99_ms, 3), "< 6", Met(d.lat_p99_ms < 6.0));
  Row("  ratio to the datagram floor (median / p99)",
      Ratio(d.lat_median_ms, f.lat_median_ms) + " / " + Ratio(d.lat_p99_ms, f.lat_p99_ms), "", "",
      "", "<= 1.3x",
      Met(Within(d.lat_median_ms, f.lat_median_ms, 1.3) &&
          Within(d.lat_p99_ms, f.lat_p99_ms, 1.3)));
  Row("  ratio to IRC (median / p99)",
      Ratio(d.lat_median_ms, k.irc.median_ms) + " / " + Ratio(d.lat_p99_ms, k.irc.p99_ms), "", "",
      "", "median <= 1.5x", Met(Within(d.lat_median_ms, k.irc.median_ms, 1.5)));
  Row("wake-up CPU per message, ms", Fmt(d.wake_cpu_ms, 2), Fmt(f.wake_cpu_ms, 2),
      fl ? Fmt(fl->wake_cpu_ms, 2) : "", Fmt(k.irc.wake_cpu_ms, 2), "< 10",
      Met(d.wake_cpu_ms < 10.0));
  Row("  ratio to the datagram floor", Ratio(d.wake_cpu_ms, f.wake_cpu_ms), "", "", "", "<= 1.3x",
      Met(Within(d.wake_cpu_ms, f.wake_cpu_ms, 1.3)));
  const RunFigures &d18 = k.door18, &f18 = k.dgram18;
  Row("18 lines: latency median / p99, ms",
      Fmt(d18.lat_median_ms, 2) + " / " + Fmt(d18.lat_p99_ms, 2),
      Fmt(f18.lat_median_ms, 2) + " / " + Fmt(f18.lat_p99_ms, 2), "", "", "", "");
  Row("18 lines: wake-up CPU, ms", Fmt(d18.wake_cpu_ms, 2), Fmt(f18.wake_cpu_ms, 2), "", "", "",
      "");
  Row("  18 lines: ratio (median / p99 / CPU)",
      Ratio(d18.lat_median_ms, f18.lat_median_ms) + " / " + Ratio(d18.lat_p99_ms, f18.lat_p99_ms) +
          " / " + Ratio(d18.wake_cpu_ms, f18.wake_cpu_ms),
      "", "", "", "<= 1.3x",
      Met(Within(d18.lat_median_ms, f18.lat_median_ms, 1.3) &&
          Within(d18.lat_p99_ms, f18.lat_p99_ms, 1.3) &&
          Within(d18.wake_cpu_ms, f18.wake_cpu_ms, 1.3)));
  Row("deliveries by file (1 line, 18 lines)", Files(d) + ", " + Files(d18), "", "", "", "0",
      Met(d.by_file == 0 && d18.by_file == 0));
}

void Header(const Options& o, const std::string& what) {
  printf("\n%s at %d nodes (%s)\nSettings: %s\n\n", what.c_str(), o.nodes, Machine().c_str(),
         o.settings.empty() ? "no GABLINE.INI" : o.settings.c_str());
  Row("figure", "door", "datagram floor", "file floor", "IRC (" + std::to_string(o.nodes) + ")",
      "goal", "met");
  Rule();
}

void Report(const Options& o, const KeyRows& k, const RunFigures& fl,
            const std::optional<RunFigures>& plain, const std::optional<RunFigures>& big,
            const std::optional<RunFigures>& off, const std::optional<RunFigures>& silent,
            const std::vector<GrowthStep>& growth) {
  const RunFigures& d = k.door;
  const RunFigures& df = k.dgram;
  Header(o, "Door figures");
  Row("idle CPU, all nodes, % of a core", Fmt(d.idle_cpu_pct, 3), Fmt(df.idle_cpu_pct, 3),
      Fmt(fl.idle_cpu_pct, 3), "-", "< 1", Met(d.idle_cpu_pct < 1.0));
  KeyTable(k, &fl);
  Row("  ratio to the file floor (median / CPU)",
      Ratio(d.lat_median_ms, fl.lat_median_ms) + " / " + Ratio(d.wake_cpu_ms, fl.wake_cpu_ms), "",
      "", "", "", "");
  if (o.fanout_ms >= 0)
    Row("fan-out DeliverPublic to 99 copies, ms", Fmt(o.fanout_ms, 3), "-", "-", "-", "< 1.5",
        Met(o.fanout_ms < 1.5));
  Row("echo latency p99, ms", Fmt(d.echo_p99_ms, 3), Fmt(df.echo_p99_ms, 3), Fmt(fl.echo_p99_ms, 3),
      "-", "< 2", Met(d.echo_p99_ms < 2.0));
  if (plain) {
    Row("no GABLINE.INI: latency median / p99, ms",
        Fmt(plain->lat_median_ms, 3) + " / " + Fmt(plain->lat_p99_ms, 3), "", "", "", "report", "");
    Row("no GABLINE.INI: wake-up CPU, ms; by file",
        Fmt(plain->wake_cpu_ms, 2) + "; " + Files(*plain), "", "", "", "report", "");
  }
  if (big) {
    // Within 1.2x of the run without the files; a figure this small is
    // noise-bound, so it also passes while it sits within a tenth of its
    // own goal.
    auto within = [](double with_files, double without, double goal) {
      return with_files <= 1.2 * without || with_files < goal / 10;
    };
    const bool ok = within(big->idle_cpu_pct, d.idle_cpu_pct, 1.0) &&
                    within(big->lat_median_ms, d.lat_median_ms, 2.0) &&
                    within(big->lat_p99_ms, d.lat_p99_ms, 6.0) &&
                    within(big->wake_cpu_ms, d.wake_cpu_ms, 10.0) &&
                    (o.fanout_big_ms < 0 || within(o.fanout_big_ms, o.fanout_ms, 1.5));
    Row("10k files: idle CPU, %", Fmt(big->idle_cpu_pct, 3), "", "", "", "<= 1.2x",
        Ratio(big->idle_cpu_pct, d.idle_cpu_pct));
    Row("10k files: latency median, ms", Fmt(big->lat_median_ms, 3), "", "", "", "<= 1.2x",
        Ratio(big->lat_median_ms, d.lat_median_ms));
    Row("10k files: latency p99, ms", Fmt(big->lat_p99_ms, 3), "", "", "", "<= 1.2x",
        Ratio(big->lat_p99_ms, d.lat_p99_ms));
    if (o.fanout_big_ms >= 0)
      Row("10k files: fan-out, ms", Fmt(o.fanout_big_ms, 3), "", "", "", "<= 1.2x",
          Ratio(o.fanout_big_ms, o.fanout_ms));
    Row("10k files: wake-up CPU, ms", Fmt(big->wake_cpu_ms, 2), "", "", "", "<= 1.2x",
        Ratio(big->wake_cpu_ms, d.wake_cpu_ms));
    Row("10k files: within 1.2x", "", "", "", "", "", Met(ok));
  }
  Row("sysop's view on idle nodes, % core", Fmt(d.view_cpu_pct, 4), "-", "-", "-", "< 0.1",
      Met(d.view_cpu_pct < 0.1));
  Row("resident set of a node, MB (max)", WithMax(d.rss_mb, d.rss_max_mb), Fmt(df.rss_mb, 2),
      Fmt(fl.rss_mb, 2), "-", "< 6", Met(d.rss_max_mb < 6.0));
  Row("private memory of a node, MB (max)", WithMax(d.private_mb, d.private_max_mb),
      Fmt(df.private_mb, 2), Fmt(fl.private_mb, 2), "-", "report", "");
  Row("start-up CPU to alias prompt, ms", WithMax(d.startup_cpu_ms, d.startup_cpu_max_ms), "-", "-",
      "-", "< 20", Met(d.startup_cpu_max_ms < 20.0));
  for (const auto* u : {&off, &silent}) {
    if (!*u) continue;
    const RunFigures& f = **u;
    Row(f.name + ": idle CPU, %", Fmt(f.idle_cpu_pct, 3), "", "", "", "report", "");
    Row(f.name + ": latency median, ms", Fmt(f.lat_median_ms, 1), "", "", "", "report", "");
    Row(f.name + ": latency p99, ms", Fmt(f.lat_p99_ms, 1), "", "", "", "report", "");
    Row(f.name + ": wake-up CPU, ms", Fmt(f.wake_cpu_ms, 2), "", "", "", "report", "");
  }
  if (!growth.empty()) {
    std::string sizes, door, dgram, floor;
    for (const GrowthStep& g : growth) {
      const char* sep = sizes.empty() ? "" : " / ";
      sizes += sep + std::to_string(g.nodes);
      door += sep + Fmt(g.door_median, 2) + " (" + Fmt(g.door_p99, 2) + ")";
      dgram += sep + Fmt(g.dgram_median, 2) + " (" + Fmt(g.dgram_p99, 2) + ")";
      floor += sep + Fmt(g.floor_median, 2) + " (" + Fmt(g.floor_p99, 2) + ")";
    }
    printf("\nLatency as the nodes grow, median (p99) ms, at %s nodes:\n", sizes.c_str());
    printf("  door:           %s\n  datagram floor: %s\n  file floor:     %s\n", door.c_str(),
           dgram.c_str(), floor.c_str());
    const GrowthStep &first = growth.front(), &last = growth.back();
    const double nodes_ratio = double(last.nodes) / double(first.nodes);
    const double door_ratio = last.door_median / first.door_median;
    printf(
        "  from %d to %d nodes (%.0fx): door %s, datagram floor %s; goal no worse than linear: "
        "%s\n",
        first.nodes, last.nodes, nodes_ratio, Ratio(last.door_median, first.door_median).c_str(),
        Ratio(last.dgram_median, first.dgram_median).c_str(),
        Met(!std::isnan(door_ratio) && door_ratio <= nodes_ratio));
  }
  printf("\nSamples: %d messages, %d deliveries (%d lost) on the door\n", d.messages, d.recipients,
         d.lost);
  printf(
      "latency max: door %s ms, datagram floor %s ms, file floor %s ms; echo median: door %s ms\n",
      Fmt(d.lat_max_ms, 3).c_str(), Fmt(df.lat_max_ms, 3).c_str(), Fmt(fl.lat_max_ms, 3).c_str(),
      Fmt(d.echo_median_ms, 3).c_str());
  if (big) printf("latency max with 10k files: %s ms\n", Fmt(big->lat_max_ms, 3).c_str());
}

// The key rows alone: for repeats, and for a run pinned to a few cores.
bool RunKeyRows(const Options& o, KeyRows& k, int idle_s, int view_s = 0) {
  auto dg = FloorRun(o, Floor::kDatagrams, idle_s, o.dgram_floor_messages);
  k.irc = IrcRun(o.nodes, o.irc_messages);
  auto d = DoorRun(o, "door", DoorSetup{.view_s = view_s}, idle_s, o.messages);
  auto dg18 = FloorRun(o, Floor::kDatagrams, 0, o.long_messages, 18);
  auto d18 = DoorRun(o, "door, 18 lines", DoorSetup{.lines = 18}, 0, o.long_messages);
  if (!dg || !d || !dg18 || !d18) {
    fprintf(stderr, "the door (or a floor) did not reach its prompt\n");
    return false;
  }
  k.dgram = *dg;
  k.door = *d;
  k.dgram18 = *dg18;
  k.door18 = *d18;
  return true;
}

int Main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--floor-node") {
    return FloorNode(atoi(argv[2]), atoi(argv[3]), argv[4]);
  }
  if (argc >= 5 && std::string(argv[1]) == "--dgram-floor-node") {
    return DgramFloorNode(atoi(argv[2]), atoi(argv[3]), argv[4]);
  }
  Options o;
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len > 0) o.self.assign(self, size_t(len));
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--gabline")
      o.gabline = next();
    else if (a == "--shim")
      o.shim = next();
    else if (a == "--settings")
      o.settings = next();
    else if (a == "--nodes")
      o.nodes = atoi(next().c_str());
    else if (a == "--idle-s")
      o.idle_s = atoi(next().c_str());
    else if (a == "--view-s")
      o.view_s = atoi(next().c_str());
    else if (a == "--messages")
      o.messages = atoi(next().c_str());
    else if (a == "--big-messages")
      o.big_messages = atoi(next().c_str());
    else if (a == "--fanout-ms")
      o.fanout_ms = atof(next().c_str());
    else if (a == "--fanout-big-ms")
      o.fanout_big_ms = atof(next().c_str());
    else if (a == "--door-only")
      o.door_only = true;
    else if (a == "--key-rows")
      o.key_rows = true;
    else if (a == "--unrelated")
      o.door_only_unrelated = atoi(next().c_str());
    else if (a == "--quick") {
      o.idle_s = 5;
      o.view_s = 5;
      o.messages = 30;
      o.untrusted_idle_s = 3;
      o.untrusted_messages = 5;
      o.irc_messages = 10;
      o.floor_idle_s = 3;
      o.floor_messages = 10;
      o.dgram_floor_messages = 30;
      o.big_messages = 5;
      o.growth_messages = 10;
      o.long_messages = 5;
      o.plain_messages = 10;
    } else {
      fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.gabline.empty()) {
    fprintf(stderr, "usage: node_bench --gabline PATH [--shim PATH] ...\n");
    return 2;
  }
  // The nodes start in the door directory: the programs' paths must not
  // depend on where the harness was started.
  o.gabline = fs::absolute(o.gabline).string();
  if (!o.shim.empty()) o.shim = fs::absolute(o.shim).string();
  if (!o.settings.empty()) o.settings = fs::absolute(o.settings).string();
  signal(SIGPIPE, SIG_IGN);
  if (o.door_only) {
    std::optional<RunFigures> d =
        DoorRun(o, "door", DoorSetup{.unrelated = o.door_only_unrelated, .view_s = o.view_s},
                o.idle_s, o.messages);
    if (!d) return 1;
    printf(
        "door at %d nodes: latency median %s ms, p99 %s ms, max %s ms; wake-up CPU %s ms; "
        "%d lost; %s by file; idle CPU %s %%; the sysop's view on the idle nodes %s %% of a "
        "core\n",
        o.nodes, Fmt(d->lat_median_ms, 3).c_str(), Fmt(d->lat_p99_ms, 3).c_str(),
        Fmt(d->lat_max_ms, 3).c_str(), Fmt(d->wake_cpu_ms, 2).c_str(), d->lost, Files(*d).c_str(),
        Fmt(d->idle_cpu_pct, 3).c_str(), Fmt(d->view_cpu_pct, 4).c_str());
    return 0;
  }
  KeyRows k;
  if (o.key_rows) {
    if (!RunKeyRows(o, k, 0)) return 1;
    printf("\nKey rows at %d nodes (%s)\nSettings: %s\n\n", o.nodes, Machine().c_str(),
           o.settings.empty() ? "no GABLINE.INI" : o.settings.c_str());
    Row("figure", "door", "datagram floor", "", "IRC (" + std::to_string(o.nodes) + ")", "goal",
        "met");
    Rule();
    KeyTable(k);
    return 0;
  }
  std::optional<RunFigures> fl = FloorRun(o, Floor::kFiles, o.floor_idle_s, o.floor_messages);
  if (!RunKeyRows(o, k, o.idle_s, o.view_s) || !fl) return 1;
  std::optional<RunFigures> plain =
      DoorRun(o, "door without GABLINE.INI", DoorSetup{.settings = false}, 0, o.plain_messages);
  std::optional<RunFigures> big =
      DoorRun(o, "10k files", DoorSetup{.unrelated = 10000}, o.idle_s, o.big_messages);
  std::optional<RunFigures> off, silent;
  if (!o.shim.empty()) {
    off = DoorRun(o, "notification off", DoorSetup{.watch = Watch::kOff}, o.untrusted_idle_s,
                  o.untrusted_messages);
    silent = DoorRun(o, "silent untrusted watch", DoorSetup{.watch = Watch::kSilent},
                     o.untrusted_idle_s, o.untrusted_messages);
  }
  std::vector<GrowthStep> growth;
  for (int n : o.growth) {
    if (n >= o.nodes) continue;
    Options small = o;
    small.nodes = n;
    GrowthStep g;
    g.nodes = n;
    if (auto f = DoorRun(small, "growth", DoorSetup{}, 0, o.growth_messages)) {
      g.door_median = f->lat_median_ms;
      g.door_p99 = f->lat_p99_ms;
    }
    if (auto f = FloorRun(small, Floor::kDatagrams, 0, o.growth_messages)) {
      g.dgram_median = f->lat_median_ms;
      g.dgram_p99 = f->lat_p99_ms;
    }
    if (auto f = FloorRun(small, Floor::kFiles, 0, o.growth_messages)) {
      g.floor_median = f->lat_median_ms;
      g.floor_p99 = f->lat_p99_ms;
    }
    growth.push_back(g);
  }
  growth.push_back(GrowthStep{o.nodes, k.door.lat_median_ms, k.door.lat_p99_ms, fl->lat_median_ms,
                              fl->lat_p99_ms, k.dgram.lat_median_ms, k.dgram.lat_p99_ms});
  Report(o, k, *fl, plain, big, off, silent, growth);
  return 0;
}

}  // namespace
}  // namespace gabline::bench

int main(int argc, char** argv) { return gabline::bench::Main(argc, argv); }
