#include "monitor/monitor_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "monitor/monitor_view.h"
#include "monitor/room_facts.h"
#include "nodes/line_shapes.h"
#include "nodes/node_files.h"
#include "sys/file_system.h"
#include "sys/monitor_client.h"
#include "sys/monitor_peer.h"
#include "terminal/text.h"

namespace gabline {
namespace {

constexpr int kQueryTimeoutMs = 1000;

// The alias node `node` published in its presence file, looked up without
// regard to case; "" when it has none.
std::string PublishedAlias(FileSystem& fs, const std::string& dir,
                           const std::vector<std::string>& names, int node) {
  const std::string wanted = PresenceName(std::to_string(node));
  for (const std::string& name : names) {
    if (Upper(name) != wanted) continue;
    std::string text;
    if (fs.ReadNodeFile(dir + "/" + name, text, 4096) != 0) return "";
    return TerminalSafe(PresenceAlias(text.substr(0, text.find_first_of("\r\n"))));
  }
  return "";
}

bool ParseNode(const std::string& word, int& node) {
  if (word.empty() || word.size() > 5 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(uint8_t(c)); })) {
    return false;
  }
  node = std::stoi(word);
  return node >= 1;
}

}  // namespace

bool IsMonitorCommand(const std::vector<std::string>& args) {
  return !args.empty() && Upper(args[0]) == "MONITOR";
}

std::vector<RunningNode> ListRunningNodes(const std::string& dir) {
  FileSystem& fs = DefaultFileSystem();
  std::vector<std::string> names;
  fs.ListDir(dir, names);
  std::vector<int> nodes;
  for (const std::string& name : names)
    if (int node = NodeOfSocketName(name); node > 0) nodes.push_back(node);
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());

  std::vector<RunningNode> running;
  for (int node : nodes) {
    // A socket nobody answers on is a dead session's: not running.
    const std::optional<MonitorStatus> status = QueryMonitor(dir, node, kQueryTimeoutMs);
    if (!status) continue;
    RunningNode r;
    r.node = node;
    r.alias = PublishedAlias(fs, dir, names, node);
    r.name = status->name;
    r.from = status->from;
    r.minutes_left = status->minutes_left;
    running.push_back(r);
  }
  return running;
}

std::string FormatNodeList(const std::vector<RunningNode>& nodes) {
  if (nodes.empty()) return "No node is running.\n";
  std::string text =
      "Node  Alias                 Name                  From                  Left\n";
  for (const RunningNode& n : nodes) {
    char row[160];
    std::snprintf(row, sizeof row, "%-5d %-21.21s %-21.21s %-21.21s %4d\n", n.node, n.alias.c_str(),
                  n.name.c_str(), n.from.c_str(), n.minutes_left);
    text += row;
  }
  return text;
}

int RunMonitorCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                      std::ostream& out) {
  if (args.size() <= 1) {
    // In a terminal the live view; otherwise (a script, a pipe) the list.
    if (const int code = RunRoomView(dir, clock); code >= 0) return code;
    out << FormatNodeList(ListRunningNodes(dir));
    return 0;
  }
  int node = 0;
  if (args.size() > 2 || !ParseNode(args[1], node)) {
    out << "Usage: gabline MONITOR         lists the running nodes\n"
           "       gabline MONITOR <node>  watches node <node> (Ctrl-] detaches)\n";
    return 2;
  }
  return AttachMonitor(dir, node, clock, out);
}

}  // namespace gabline
