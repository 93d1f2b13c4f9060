#include "bridge/bridge_config.h"

#include <cerrno>
#include <cstdlib>

#include "settings/ini_file.h"
#include "sys/file_services.h"

namespace gabline {
namespace {

constexpr const char* kSection = "bridge";

bool ReadNumber(const IniFile& ini, const char* key, int low, int high, int& value,
                std::string& problem) {
  std::optional<std::string> text = ini.Get(kSection, key);
  if (!text) return true;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text->c_str(), &end, 10);
  if (text->empty() || *end != '\0' || errno != 0 || v < low || v > high) {
    problem = std::string(kBridgeSettingsName) + ": " + key + " must be a number from " +
              std::to_string(low) + " to " + std::to_string(high) + " (it is \"" + *text + "\")";
    return false;
  }
  value = int(v);
  return true;
}

// A word of the protocol: no blanks, no control characters.
bool IsIrcWord(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == 0x7F) return false;
  return true;
}

// The settings of BRIDGE.INI's text; false with the reason in `problem`.
bool ParseSettings(const std::string& text, BridgeConfig& config, std::string& problem) {
  const IniFile ini = ParseIni(text);
  const std::string file = kBridgeSettingsName;
  if (!ini.errors.empty()) {
    problem = file + ": " + ini.errors.front();
    return false;
  }
  auto required = [&](const char* key, std::string& out) {
    std::optional<std::string> v = ini.Get(kSection, key);
    if (!v || v->empty()) {
      problem = file + ": [bridge] has no " + key;
      return false;
    }
    out = *v;
    return true;
  };
  std::string node_text;
  if (!required("Server", config.server.host) || !required("Channel", config.channel) ||
      !required("Nick", config.nick) || !required("Node", node_text)) {
    return false;
  }
  if (!IsIrcWord(config.server.host) || config.server.host.front() == '-') {
    problem = file + ": Server is not a host name";
    return false;
  }
  if (config.channel.front() != '#' && config.channel.front() != '&') {
    config.channel = "#" + config.channel;
  }
  if (!IsIrcWord(config.channel) || config.channel.size() > 50) {
    problem = file + ": Channel is not a channel name";
    return false;
  }
  if (!IsIrcWord(config.nick) || config.nick.size() > 30 || config.nick.front() == ':' ||
      config.nick.front() == '#') {
    problem = file + ": Nick is not a nick";
    return false;
  }
  config.node = 0;
  if (!ReadNumber(ini, "Node", 1, 100, config.node, problem)) return false;
  config.server.tls = false;
  if (std::optional<std::string> tls = ini.Get(kSection, "Tls")) {
    std::string v;
    for (char c : *tls) v += char(std::tolower(static_cast<unsigned char>(c)));
    if (v == "on" || v == "yes" || v == "true" || v == "1") {
      config.server.tls = true;
    } else if (!(v == "off" || v == "no" || v == "false" || v == "0" || v.empty())) {
      problem = file + ": Tls must be on or off (it is \"" + *tls + "\")";
      return false;
    }
  }
  config.server.port = config.server.tls ? 6697 : 6667;
  if (!ReadNumber(ini, "Port", 1, 65535, config.server.port, problem)) return false;
  config.server.ca_file = ini.Get(kSection, "CaFile").value_or("");
  config.password = ini.Get(kSection, "Password").value_or("");
  for (char c : config.password) {
    if (c == '\r' || c == '\n' || c == '\0') {
      problem = file + ": Password holds a line break";
      return false;
    }
  }
  config.bbs_name = ini.Get(kSection, "BbsName").value_or("");
  if (config.bbs_name.empty()) config.bbs_name = config.nick;
  return ReadNumber(ini, "SendBurst", 1, 100, config.send_burst, problem) &&
         ReadNumber(ini, "SendIntervalMs", 0, 60000, config.send_interval_ms, problem) &&
         ReadNumber(ini, "ReconnectSeconds", 1, 3600, config.reconnect_seconds, problem) &&
         ReadNumber(ini, "QueueLines", 0, 100000, config.queue_lines, problem) &&
         ReadNumber(ini, "RegisterSeconds", 1, 3600, config.register_seconds, problem);
}

}  // namespace

Status ParseBridgeConfig(const std::string& text, BridgeConfig& config) {
  std::string problem;
  if (!ParseSettings(text, config, problem)) return Status::Failure(problem);
  return Status();
}

Status LoadBridgeConfig(FileSystem& fs, const std::string& dir, const std::string& name,
                        BridgeConfig& config) {
  const std::string path = FindInDir(fs, dir, name);
  FileInfo info;
  if (int err = fs.Stat(path, info); err != 0 || !info.exists) {
    return Status::FromErrno(err != 0 ? err : ENOENT, "cannot read " + path);
  }
  if (info.permissions.SharedBeyondOwner()) {
    return Status::Failure(path + " may be read by others (mode " + info.permissions.Octal() +
                           "); it holds the server's password: chmod 600 " + path);
  }
  std::string text;
  if (int err = fs.ReadFile(path, text, 65536); err != 0) {
    return Status::FromErrno(err, "cannot read " + path);
  }
  std::string problem;
  if (!ParseSettings(text, config, problem)) {
    // Name the file the sysop chose.
    if (name != kBridgeSettingsName && problem.rfind(kBridgeSettingsName, 0) == 0) {
      problem = name + problem.substr(std::string(kBridgeSettingsName).size());
    }
    return Status::Failure(problem);
  }
  return Status();
}

}  // namespace gabline
