// BRIDGE.INI, the bridge's settings in the door directory (section
// [bridge]). It holds the server's password, so it must be readable by its
// owner only: a file that others may read is refused before anything in it
// is used.
#pragma once

#include <string>
#include <vector>

#include "settings/setting_keys.h"
#include "sys/file_system.h"
#include "sys/irc_connection.h"
#include "sys/status.h"

namespace gabline {

inline constexpr const char* kBridgeSettingsName = "BRIDGE.INI";

struct BridgeConfig {
  IrcEndpoint server;    // Server, Port, Tls, CaFile
  std::string channel;   // Channel, "#" added when missing
  std::string nick;      // Nick
  int node = 0;          // Node, 1 to 100
  std::string password;  // Password: the server's; never logged
  std::string bbs_name;  // BbsName: how the other side names this board
  // SysopName: a name from the network that looks like it (or like a
  // present caller's chat name) is marked " (net)".
  std::string sysop_name;
  // How the bridge paces and waits (optional keys, for sysops whose
  // network has other limits, and for tests).
  int send_burst = 4;           // SendBurst: lines sent at once after a pause
  int send_interval_ms = 1000;  // SendIntervalMs: then one line per interval
  int reconnect_seconds = 5;    // ReconnectSeconds: the first wait; doubled to 300
  int queue_lines = 200;        // QueueLines: local lines kept while the link is down
  int register_seconds = 60;    // RegisterSeconds: a server that does not greet is left
  // What the file had that did not stop the bridge (a line too long,
  // ignored), for the sysop log.
  std::vector<std::string> notices;
};

// The keys of [bridge] as a table whose setters fill `config`.
std::vector<SettingKey> BridgeSettingKeys(BridgeConfig& config);

// Reads the settings file `name` (BRIDGE.INI unless a second bridge of the
// room names its own) of door directory `dir` into `config`. A failure
// when the file is missing, unreadable or readable by group or others, or
// when anything in it is wrong: a line that is no setting, an unknown key,
// a key outside [bridge] or set twice, a value that is not one (the
// complaint names the file, the line, the key and the value, never the
// password's), a required key missing. A line too long is ignored whole
// and told in config.notices.
Status LoadBridgeConfig(FileSystem& fs, const std::string& dir, const std::string& name,
                        BridgeConfig& config);

// Parses the text of a settings file (already read); `file` names it in
// the complaints.
Status ParseBridgeConfig(const std::string& text, BridgeConfig& config,
                         const std::string& file = kBridgeSettingsName);

}  // namespace gabline
