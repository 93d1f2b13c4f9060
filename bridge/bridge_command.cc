#include "bridge/bridge_command.h"

#include <csignal>

#include "bridge/bridge.h"
#include "bridge/bridge_config.h"
#include "bridge/network_text.h"
#include "door/real_platform.h"
#include "door/sysop_settings_load.h"
#include "door/wait.h"
#include "nodes/node_start.h"
#include "session/sysop_log.h"
#include "sys/descriptor_check.h"
#include "sys/door_error.h"
#include "terminal/text.h"

namespace gabline {
namespace {

// The location of a bridge failure in the error log.
constexpr int kLocBridge = 590;

// Says why the bridge does not start, on standard error and in the log.
bool Refuse(Door& door, std::ostream& err, const std::string& why) {
  err << "gabline BRIDGE: " << why << "\n";
  SysopLog(door, "Bridge not started: " + why);
  return false;
}

// Reads BRIDGE.INI, or the settings file the second word names: a second
// bridge of the room (to another channel or network) names its own, a name
// in the door directory, never a path.
bool LoadSettings(Door& door, const std::vector<std::string>& args, BridgeConfig& config,
                  std::ostream& err) {
  const std::string settings = args.size() > 1 ? args[1] : kBridgeSettingsName;
  if (args.size() > 2 || settings.empty() || settings.find('/') != std::string::npos ||
      settings.front() == '.') {
    return Refuse(
        door, err,
        "usage: gabline BRIDGE [settings file in the door directory, default BRIDGE.INI]");
  }
  if (Status loaded = LoadBridgeConfig(*door.io.fs, door.door_dir, settings, config);
      !loaded.ok()) {
    return Refuse(door, err, loaded.text());
  }
  door.session.NodeNumber = int16_t(config.node);
  // What the file had that did not stop the bridge (a line too long).
  for (const std::string& notice : config.notices) SysopLog(door, notice);
  return true;
}

// Takes the bridge's node as every node takes its own, present under the
// channel's name from the IRC server.
bool TakeBridgeNode(NodeSession& node, const BridgeConfig& config, std::ostream& err) {
  Door& door = node.door;
  const std::string number = std::to_string(config.node);
  door.session.UserCity = "IRC " + config.server.host;
  try {
    TakeNode(node, kLocBridge);
  } catch (const DoorError& e) {
    if (e.code() == kErrFileAlreadyOpen)
      return Refuse(door, err,
                    "node " + number + " is in use by another session (BRIDGE.INI, Node)");
    return Refuse(door, err, "cannot take node " + number + ": " + e.what());
  }
  try {
    WritePresenceFile(node, SafeHeaderName(config.channel));
  } catch (const DoorError& e) {
    return Refuse(door, err, "cannot take node " + number + ": " + e.what());
  }
  return true;
}

}  // namespace

bool IsBridgeCommand(const std::vector<std::string>& args) {
  return !args.empty() && Upper(args[0]) == "BRIDGE";
}

void RunBridge(NodeSession& node, Bridge& bridge) {
  Door& door = node.door;
  bool search = true;
  while (!TakeHangupSignal(door)) {
    try {
      bridge.Pass(search);
    } catch (const DoorError& e) {
      // A file the bridge could not write (a full disk): said, and the
      // bridge goes on; the next pass tries again.
      SysopLog(door, std::string("Bridge: ") + e.what());
    }
    // The door's one wait, on the link besides the wake socket, the watch
    // and the hang-up signals; what they name lands in door.heard.
    std::vector<WaitOn> link{bridge.LinkWait()};
    WaitForEventsAnd(door, link, bridge.WaitMs());
    // An untrusted watch's silence means nothing: every pass searches.
    search = door.io.watch == nullptr || !door.io.watch->Trusted();
  }
  bridge.Quit();
}

int RunBridgeCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                     std::ostream& err) {
  RealPlatform platform(clock, dir);
  Door door(platform.platform());
  door.door_dir = dir;
  // A bridge the sysop started in a terminal shows there what it logs.
  if (StandardErrorIsTerminal())
    door.log_echo = [&err](const std::string& line) { err << line << "\n" << std::flush; };
  BridgeConfig config;
  NodeSession node(door);
  if (!LoadSettings(door, args, config, err) || !TakeBridgeNode(node, config, err)) return 1;
  // Ctrl-C in the sysop's terminal stops it as SIGTERM does.
  std::signal(SIGINT, [](int) { std::raise(SIGTERM); });
  SysopLog(door, "Bridge started on node " + std::to_string(config.node) + " for " +
                     config.channel + " on " + config.server.host + " port " +
                     std::to_string(config.server.port) + (config.server.tls ? " (TLS)" : ""));
  // GABLINE.INI's masked words apply to what the network says.
  LoadSysopSettings(door);
  Bridge bridge(node, config, MakeIrcConnection(config.server));
  RunBridge(node, bridge);
  try {
    QuitCleanup(node);
  } catch (const DoorError& e) {
    SysopLog(door, std::string("Bridge: ") + e.what());
  }
  SysopLog(door, "Bridge stopped");
  return 0;
}

}  // namespace gabline
