/*
 * Turns a settings file of the door directory into a BridgeConfig. LoadBridgeConfig locates the
 * file, checks that it exists and who may read it, and only then reads it and passes the text to
 * ParseBridgeConfig. That resets the config and has ReadSettings work through the table from
 * BridgeSettingKeys, whose setters write straight into the config's fields. Defaults that depend
 * on another key are filled in last, once the whole file has been read without a fault.
 */
#include "bridge/bridge_config.h"

#include <cerrno>

#include "sys/file_services.h"

namespace gabline {
namespace {

constexpr const char* kSection = "bridge";
// A password or a board's name goes into one protocol line of at most 512
// bytes.
constexpr int64_t kMaxLineText = 400;
// A name compared with the names of the network: as long as a chat name.
constexpr int64_t kAliasLookMax = 40;

// A word of the protocol: no blanks, no control characters.
bool IsIrcWord(std::string_view text) {
  if (text.empty()) return false;
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative
  // and count as a control character. A comma is refused because IRC separates the names of a list
  // with it, so "#a,b" would mean two channels.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == 0x7F) return false;
  return true;
}

// Gives "#gabline" for "gabline", and leaves "#gabline" and "&local" as they are. The key's check
// and its setter both call this, so the name that was checked is the name that is stored.
std::string WithChannelMark(std::string_view channel) {
  if (!channel.empty() && (channel.front() == '#' || channel.front() == '&'))
    return std::string(channel);
  return "#" + std::string(channel);
}

}  // namespace

// The setters keep references to fields of `c`, so `c` must stay in place for as long as the table
// is used. The numbers shown as .fallback repeat the initial values in BridgeConfig; change both
// together.
std::vector<SettingKey> BridgeSettingKeys(BridgeConfig& c) {
  auto text = [](std::string& field) {
    return [&field](const SettingValue& v) { field = v.text; };
  };
  // The narrowing to int relies on each number key having a .high that fits; the largest here is
  // 100000.
  auto number = [](int& field) {
    return [&field](const SettingValue& v) { field = int(v.number); };
  };
  // In the .fits checks below, IsIrcWord comes before v.front(): it refuses empty text, for which
  // front() is undefined.
  return {
      {.name = "Server",
       .type = SettingType::kText,
       .rule = "a host name",
       .fits = [](std::string_view v) { return IsIrcWord(v) && v.front() != '-'; },
       .help = "the IRC server: a host name or address",
       .required = true,
       .set = text(c.server.host)},
      {.name = "Port",
       .type = SettingType::kNumber,
       .low = 1,
       .high = 65535,
       .fallback = "6697 with Tls on, 6667 off",
       .help = "the server's port",
       .set = number(c.server.port)},
      {.name = "Tls",
       .type = SettingType::kSwitch,
       .fallback = "off",
       .help = "TLS to the server; its certificate is always checked",
       .set = [&c](const SettingValue& v) { c.server.tls = v.on; }},
      {.name = "CaFile",
       .type = SettingType::kText,
       .high = int64_t(kMaxIniLine),
       .fallback = "the system's",
       .help = "a PEM file of the certificate authorities to trust",
       .set = text(c.server.ca_file)},
      {.name = "Channel",
       .type = SettingType::kText,
       .rule = "a channel name",
       .fits =
           [](std::string_view v) {
             // The length is measured with the mark included: 49 characters without "#" just fit,
             // 50 do not.
             const std::string channel = WithChannelMark(v);
             return IsIrcWord(channel) && channel.size() <= 50;
           },
       .help = "the channel every linked board joins (\"#\" added when missing)",
       .required = true,
       .set = [&c](const SettingValue& v) { c.channel = WithChannelMark(v.text); }},
      {.name = "Nick",
       .type = SettingType::kText,
       .rule = "a nick",
       .fits =
           [](std::string_view v) {
             // A leading ':' would make the nick read as the last parameter of a protocol line,
             // and a leading '#' as a channel.
             return IsIrcWord(v) && v.size() <= 30 && v.front() != ':' && v.front() != '#';
           },
       .help = "the bridge's nick (9 characters are safe on every network)",
       .required = true,
       .set = text(c.nick)},
      {.name = "Node",
       .type = SettingType::kNumber,
       .low = 1,
       .high = 100,
       .help = "the node number the bridge holds, one no caller uses",
       .required = true,
       .set = number(c.node)},
      {.name = "Password",
       .type = SettingType::kText,
       .high = kMaxLineText,
       .fallback = "none",
       .help = "the server's password (PASS), if it has one",
       .secret = true,
       .set = text(c.password)},
      {.name = "BbsName",
       .type = SettingType::kText,
       .high = kMaxLineText,
       .fallback = "the nick",
       .help = "how the other boards name this one",
       .set = text(c.bbs_name)},
      {.name = "SysopName",
       .type = SettingType::kText,
       .high = kAliasLookMax,
       .fallback = "none",
       .help = "the sysop's name as callers know it: a network name that looks like it is "
               "marked (net)",
       .set = text(c.sysop_name)},
      {.name = "SendBurst",
       .type = SettingType::kNumber,
       .low = 1,
       .high = 100,
       .fallback = "4",
       .help = "lines sent at once after a pause",
       .set = number(c.send_burst)},
      {.name = "SendIntervalMs",
       .type = SettingType::kNumber,
       .low = 0,
       .high = 60000,
       .fallback = "1000",
       .help = "then one line per this many milliseconds",
       .set = number(c.send_interval_ms)},
      {.name = "ReconnectSeconds",
       .type = SettingType::kNumber,
       .low = 1,
       .high = 3600,
       .fallback = "5",
       .help = "the first wait after a failure, doubled up to 300",
       .set = number(c.reconnect_seconds)},
      {.name = "QueueLines",
       .type = SettingType::kNumber,
       .low = 0,
       .high = 100000,
       .fallback = "200",
       .help = "local lines kept while the link is down",
       .set = number(c.queue_lines)},
      {.name = "RegisterSeconds",
       .type = SettingType::kNumber,
       .low = 1,
       .high = 3600,
       .fallback = "60",
       .help = "a server that does not greet within this many seconds is left",
       .set = number(c.register_seconds)},
  };
}

Status ParseBridgeConfig(const std::string& text, BridgeConfig& config, const std::string& file) {
  // Starting afresh keeps values of an earlier parse from showing through where the new text
  // leaves a key out.
  config = BridgeConfig{};
  // The table accepts ports from 1 up, so 0 cannot come from the file and can stand for "not
  // given".
  config.server.port = 0;  // unset: it follows Tls
  SettingsReport report =
      ReadSettings(ParseIni(text), file, kSection, BridgeSettingKeys(config), SettingFaults::kStop);
  // Taken over before the check for failure, so the notices reach the caller even when the file is
  // refused.
  config.notices = std::move(report.notices);
  if (!report.stop.empty()) return Status::Failure(report.stop);
  // Decided only after all lines are read, because Tls may stand below Port or be missing:
  // "Tls=on" without a Port gives 6697, no Tls gives 6667.
  if (config.server.port == 0) config.server.port = config.server.tls ? 6697 : 6667;
  if (config.bbs_name.empty()) config.bbs_name = config.nick;
  return Status();
}

Status LoadBridgeConfig(FileSystem& fs, const std::string& dir, const std::string& name,
                        BridgeConfig& config) {
  const std::string path = FindInDir(fs, dir, name);
  FileInfo info;
  // Stat can succeed and still report that nothing is there; that case is turned into ENOENT so
  // the failure has a reason to show.
  if (int err = fs.Stat(path, info); err != 0 || !info.exists) {
    return Status::FromErrno(err != 0 ? err : ENOENT, "cannot read " + path);
  }
  // Stands before ReadFile, so a file with mode 0640 is refused without its password being read
  // into memory. The complaint names the path and the mode only.
  if (info.permissions.SharedBeyondOwner()) {
    return Status::Failure(path + " may be read by others (mode " + info.permissions.Octal() +
                           "); it holds the server's password: chmod 600 " + path);
  }
  std::string text;
  if (int err = fs.ReadFile(path, text, 65536); err != 0) {
    return Status::FromErrno(err, "cannot read " + path);
  }
  return ParseBridgeConfig(text, config, name);
}

}  // namespace gabline
