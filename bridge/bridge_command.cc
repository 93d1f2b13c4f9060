#include "bridge/bridge_command.h"

#include <csignal>

#include "bridge/bridge.h"
#include "bridge/bridge_config.h"
#include "bridge/network_text.h"
#include "door/door_exit.h"
#include "door/node_lock.h"
#include "door/sysop_settings_load.h"
#include "door/wait.h"
#include "nodes/node_files.h"
#include "nodes/word_mask.h"
#include "sys/door_error.h"
#include "sys/fd_wait.h"
#include "sys/file_services.h"
#include "sys/system_log.h"
#include "terminal/text.h"

namespace gabline {
namespace {

// The location of a bridge failure in the error log.
constexpr int kLocBridge = 590;

// Says why the bridge does not start, on standard error and in the log.
int Refuse(Door& door, std::ostream& err, const std::string& why) {
  err << "gabline BRIDGE: " << why << "\n";
  SysopLog(door, "Bridge not started: " + why);
  return 1;
}

// Reads the wake socket and the watch into door.heard; true when a full
// search is needed (an untrusted watch, lost events).
bool TakeHints(Door& door, const FdWait& wake, const FdWait& watch) {
  const std::string pattern = "PU*." + std::to_string(door.session.NodeNumber);
  auto own = [&pattern](std::string_view name) { return DosWildcardMatch(pattern, name); };
  if (wake.ready && door.wake) door.wake->Drain(own, door.heard);
  if (watch.ready && door.io.watch != nullptr) {
    std::vector<std::string> names;
    bool overflow = false;
    door.io.watch->DrainMatching(own, names, overflow);
    for (auto& name : names) door.heard.Add(std::move(name));
    if (overflow) door.heard.overflow = true;
  }
  return door.io.watch == nullptr || !door.io.watch->Trusted() || door.heard.overflow;
}

}  // namespace

bool IsBridgeCommand(const std::vector<std::string>& args) {
  return !args.empty() && Upper(args[0]) == "BRIDGE";
}

int RunBridgeCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                     std::ostream& err) {
  NullChannel channel;
  HeadlessConsole console;
  InotifyDirWatch watch(dir);
  Platform platform{&clock, &channel, &console, &DefaultFileSystem(), &watch};
  // A sysop log that cannot be written goes to syslog, as for every node.
  platform.system_log = &DefaultSystemLog();
  Door door(platform);
  door.door_dir = dir;
  // A second bridge of the room (to another channel or network) names its
  // own settings file; it is a name in the door directory, never a path.
  const std::string settings = args.size() > 1 ? args[1] : kBridgeSettingsName;
  if (args.size() > 2 || settings.empty() || settings.find('/') != std::string::npos ||
      settings.front() == '.') {
    return Refuse(
        door, err,
        "usage: gabline BRIDGE [settings file in the door directory, default BRIDGE.INI]");
  }
  BridgeConfig config;
  std::string problem;
  if (!LoadBridgeConfig(*door.io.fs, dir, settings, config, problem)) {
    return Refuse(door, err, problem);
  }
  door.session.NodeNumber = int16_t(config.node);

  int lock_fd = -1;
  try {
    if (LockNodeFile(dir, config.node, lock_fd, kLocBridge) == NodeLockResult::kBusy) {
      return Refuse(door, err,
                    "node " + std::to_string(config.node) +
                        " is in use by another session (BRIDGE.INI, Node)");
    }
  } catch (const DoorError& e) {
    return Refuse(door, err,
                  std::string("cannot lock node ") + std::to_string(config.node) + ": " + e.what());
  }
  door.node_lock_fd = lock_fd;

  NodeSession node(door);
  door.session.UserCity = "IRC " + config.server.host;
  try {
    StartupCleanup(node);
    WritePresenceFile(node, SafeHeaderName(config.channel));
  } catch (const DoorError& e) {
    return Refuse(door, err,
                  std::string("cannot take node ") + std::to_string(config.node) + ": " + e.what());
  }
  std::string wake_problem;
  door.wake = WakeSocket::Open(dir, config.node, wake_problem);
  if (!door.wake)
    SysopLog(door, "Bridge: no wake socket (" + wake_problem + "); searching instead");
  InstallHangupSignals(door);
  std::signal(SIGINT, [](int) { std::raise(SIGTERM); });

  SysopLog(door, "Bridge started on node " + std::to_string(config.node) + " for " +
                     config.channel + " on " + config.server.host + " port " +
                     std::to_string(config.server.port) + (config.server.tls ? " (TLS)" : ""));
  // GABLINE.INI's masked words apply to what the network says, as to
  // what callers type.
  LoadSysopSettings(door);
  Bridge bridge(node, config, MakeIrcConnection(config.server));
  if (!door.sysop.MaskedWords.empty()) {
    bridge.mask_network_text = [&door](const std::string& text) {
      return MaskWords(text, door.sysop.MaskedWords);
    };
  }
  bool search = true;
  while (!TakeHangupSignal(door)) {
    try {
      bridge.Pass(search);
    } catch (const DoorError& e) {
      // A file the bridge could not write (a full disk): said, and the
      // bridge goes on; the next pass tries again.
      SysopLog(door, std::string("Bridge: ") + e.what());
    }
    std::vector<FdWait> fds{
        FdWait{bridge.LinkFd(), bridge.LinkWantsWrite()},
        FdWait{door.wake ? door.wake->Fd() : -1},
        FdWait{watch.Fd()},
    };
    WaitOnFds(fds, bridge.WaitMs());
    search = TakeHints(door, fds[1], fds[2]);
  }
  bridge.Quit();
  try {
    QuitCleanup(node);
  } catch (const DoorError& e) {
    SysopLog(door, std::string("Bridge: ") + e.what());
  }
  SysopLog(door, "Bridge stopped");
  return 0;
}

}  // namespace gabline
