/*
 * Sorts out the MONITOR command line: with no node it tries the live view and otherwise prints a
 * list, with one node number it attaches, and anything else gets the usage. The list is made in
 * two steps. ListRunningNodes reads the directory once, probes each node that has a socket name
 * there and files it as running, another account's or silent. FormatNodeList then makes the text
 * from that result alone.
 */
#include "monitor/monitor_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "monitor/monitor_view.h"
#include "monitor/room_facts.h"
#include "monitor/room_table.h"
#include "nodes/line_shapes.h"
#include "nodes/node_files.h"
#include "sys/file_system.h"
#include "sys/monitor_client.h"
#include "sys/monitor_server.h"
#include "sys/path_access.h"
#include "terminal/cp437.h"
#include "terminal/text.h"

namespace gabline {
namespace {

// Handed to each probe, and the probes run one after another, so waits on several silent sockets
// add up.
constexpr int kQueryTimeoutMs = 1000;

// The alias node `node` published in its presence file, looked up without
// regard to case; "" when it has none.
std::string PublishedAlias(FileSystem& fs, const std::string& dir,
                           const std::vector<std::string>& names, int node) {
  // Only the listed name is upper-cased, so this counts on PresenceName giving upper case. The
  // file is then opened by its name as listed, since the file system may tell cases apart.
  const std::string wanted = PresenceName(std::to_string(node));
  for (const std::string& name : names) {
    if (Upper(name) != wanted) continue;
    std::string text;
    if (fs.ReadNodeFile(dir + "/" + name, text, 4096) != 0) return "";
    return PresenceAlias(text.substr(0, text.find_first_of("\r\n")));
  }
  return "";
}

// An account as a shell takes it: "#47011" would start a comment.
std::string ShellWord(const std::string& account) {
  // Needs a non-empty account, as front() is undefined on an empty string; FormatNodeList calls it
  // only for a known owner.
  return account.front() == '#' ? "'" + account + "'" : account;
}

bool ParseNode(const std::string& word, int& node) {
  // Five digits at most keep std::stoi within an int, so it cannot throw: "99999" passes and
  // "100000" does not. Signs and spaces fail the digit test, "007" is node 7, and "0" is turned
  // down by the last line.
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

NodeListing ListRunningNodes(const std::string& dir) {
  FileSystem& fs = DefaultFileSystem();
  std::vector<std::string> names;
  NodeListing listing;
  // An error is only recorded here; FormatNodeList reports it before it looks at anything else.
  listing.list_error = fs.ListDir(dir, names);
  std::vector<int> nodes;
  for (const std::string& name : names)
    if (int node = NodeOfSocketName(name); node > 0) nodes.push_back(node);
  // std::unique drops only neighbours, so the sort must come first: 12, 3, 3 becomes 3, 12 and
  // node 3 is probed once. It also gives each list below its rising order.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());

  listing.sockets = int(nodes.size());
  for (int node : nodes) {
    const MonitorProbe probe = ProbeMonitor(dir, node, kQueryTimeoutMs);
    if (!probe.status) {
      if (probe.miss == MonitorMiss::kOtherAccount) {
        auto& accounts = listing.other_accounts;
        // One entry per owner, in the order first met: nodes 3 and 7 of one account and 5 of
        // another give {3, 7} and {5}. insert may move the vector's storage, so its returned
        // iterator replaces the old one.
        auto it = std::find_if(accounts.begin(), accounts.end(),
                               [&](const auto& a) { return a.first == probe.owner; });
        if (it == accounts.end()) it = accounts.insert(accounts.end(), {probe.owner, {}});
        it->second.push_back(node);
      } else {
        // A socket nobody answers on is a dead session's: not running.
        listing.silent.push_back(node);
      }
      continue;
    }
    RunningNode r;
    r.node = node;
    r.alias = PublishedAlias(fs, dir, names, node);
    r.name = probe.status->name;
    r.from = probe.status->from;
    r.minutes_left = probe.status->minutes_left;
    listing.running.push_back(r);
  }
  return listing;
}

std::string FormatNodeList(const NodeListing& listing, const std::string& dir_shown) {
  std::string text;
  if (listing.list_error != 0)
    return "No node can be seen in " + dir_shown + ": it cannot be listed (" +
           std::strerror(listing.list_error) +
           ").\nRun gabline MONITOR as the account the door runs as, in the door directory.\n";
  if (listing.sockets == 0)
    return "No node is running in " + dir_shown +
           ": it holds no monitor socket (MON<n>.SCK).\n"
           "Run gabline MONITOR in the door directory, where the nodes run.\n";
  if (listing.running.empty()) {
    text += std::string(listing.other_accounts.empty() ? "No node is running in "
                                                       : "No node of this account is running in ") +
            dir_shown + ".\n";
  } else {
    text += "Node  Alias                 Name                  From                  Left\n";
    for (const RunningNode& n : listing.running) {
      // At the usual widths a row is 77 bytes with its line end. The precision cuts each text at
      // 21 bytes, so only the two numbers can lengthen it, and 160 leaves room for that.
      char row[160];
      // Fields are CP437 from other processes: controls show as "?", and
      // the row, cut to its columns a byte a character, reaches the sysop's
      // terminal as UTF-8 (so "Zo\x82" lists as "Zoé").
      std::snprintf(row, sizeof row, "%-5d %-21.21s %-21.21s %-21.21s %4d\n", n.node,
                    ShownField(n.alias).c_str(), ShownField(n.name).c_str(),
                    ShownField(n.from).c_str(), n.minutes_left);
      text += Cp437TextToUtf8(row);
    }
  }
  auto sockets_of = [](const std::vector<int>& nodes) {
    std::string names;
    for (int node : nodes) names += (names.empty() ? "" : ", ") + MonitorSocketName(node);
    return names;
  };
  for (const auto& [owner, nodes] : listing.other_accounts) {
    // An empty owner is one the probe gave no name for, so the sudo hint, which needs a name, is
    // left out.
    const std::string who = owner.empty() ? "another account" : "the account " + owner;
    text += sockets_of(nodes) + (nodes.size() == 1 ? " belongs" : " belong") + " to " + who +
            ", whose nodes this account may not watch:\nif the door runs as " +
            (owner.empty() ? "that account" : owner) + ", run gabline MONITOR as " +
            (owner.empty() ? "it" : owner) +
            (owner.empty() ? "" : " (sudo -u " + ShellWord(owner) + " gabline MONITOR)") + ".\n";
  }
  if (!listing.silent.empty())
    text += sockets_of(listing.silent) + (listing.silent.size() == 1 ? " is" : " are") +
            " left by a session that ended (nobody answers on it);\nthe next session on "
            "that node replaces it.\n";
  return text;
}

int RunMonitorCommand(const std::vector<std::string>& args, const std::string& dir, Clock& clock,
                      std::ostream& out) {
  if (args.size() <= 1) {
    // In a terminal the live view; otherwise (a script, a pipe) the list.
    if (const int code = RunRoomView(dir, clock); code >= 0) return code;
    // Reached only on a negative code, which means no view was run; codes from 0 up are the view's
    // own exit codes.
    std::string shown = AbsolutePathOf(dir);
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    out << FormatNodeList(ListRunningNodes(dir), shown);
    return 0;
  }
  int node = 0;
  // args[1] exists here, since a command line of one word or none has already returned.
  if (args.size() > 2 || !ParseNode(args[1], node)) {
    out << "Usage: gabline MONITOR         lists the running nodes\n"
           "       gabline MONITOR <node>  watches node <node> (Ctrl-] detaches)\n";
    return 2;
  }
  return AttachMonitor(dir, node, clock, out);
}

}  // namespace gabline
