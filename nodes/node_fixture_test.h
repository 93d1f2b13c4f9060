// Shared set-up of the unit tests of the node files and of the chat above
// them: a test door in a temporary door directory with helpers to look at
// that directory, and a node session on it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nodes/line_shapes.h"
#include "nodes/node_session.h"
#include "tests/support/test_door.h"

namespace gabline {

// A remote ANSI caller on node 5 of a test door, and its door directory.
struct DoorDirFixture {
  DoorDirFixture() {
    t.MakeRemoteAnsiCaller();
    SessionRecord& s = t.door.session;
    s.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeftNow = s.TimeLeft;
    s.DropFileType = kDoor32Sys;  // nothing to write back when the door ends
    t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
  }
  // A caller without ANSI: what is sent is the plain text.
  void MakePlain() {
    t.door.session.AnsiOn = 0;
    t.door.session.ColorOn = 0;
  }
  void Put(const std::string& name, const std::string& content = "") { t.dir.Write(name, content); }
  std::string Get(const std::string& name) const { return t.dir.Read(name); }
  bool Has(const std::string& name) const { return t.dir.Exists(name); }
  // The names in the door directory, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The names matching a prefix and an extension (".5").
  std::vector<std::string> Matching(const std::string& prefix, const std::string& ext) const {
    std::vector<std::string> out;
    for (const auto& n : Listing()) {
      if (n.rfind(prefix, 0) == 0 && n.size() >= ext.size() &&
          n.compare(n.size() - ext.size(), ext.size(), ext) == 0) {
        out.push_back(n);
      }
    }
    return out;
  }
  // Message files for `node` that no node may read: PU000001 a link to the
  // file "secret" ("TARGET TEXT"), PU000002 a FIFO, PU000003 a sparse file
  // of 2 GB.
  void PlantHostileMessageFiles(int node) {
    const std::string ext = "." + std::to_string(node);
    auto path = [this](const std::string& name) { return t.dir.path() + "/" + name; };
    Put("secret", "TARGET TEXT");
    ASSERT_EQ(symlink(path("secret").c_str(), path("PU000001" + ext).c_str()), 0);
    ASSERT_EQ(mkfifo(path("PU000002" + ext).c_str(), 0660), 0);
    std::ofstream big(path("PU000003" + ext));
    big.seekp((int64_t(2) << 30) - 1);
    big.put('x');
  }
  // A presence file for another node.
  void Present(int node, const std::string& alias = "X") {
    Put("NOD." + std::to_string(node), PresenceLine(node, alias, "Town") + "\r\n");
  }

  testing::TestDoor t;
};

// A node session (what the bridge and every visit are) on the test door.
struct NodeFixture : DoorDirFixture {
  NodeSession node{t.door};
};

}  // namespace gabline
