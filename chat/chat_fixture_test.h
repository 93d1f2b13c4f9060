// Shared set-up of the chat's unit tests: a chat session on a test door in
// a temporary door directory, and helpers to look at that directory.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chat/chat_state.h"
#include "tests/support/test_door.h"

namespace gabline {

struct ChatFixture {
  ChatFixture() {
    t.MakeRemoteAnsiCaller();
    SessionRecord& s = t.door.session;
    s.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeftNow = s.TimeLeft;
    s.DropFileType = kDoor32Sys;  // nothing to write back when the door ends
    t.door.input.LastKeyTime = t.clock.Now().SecondsSinceMidnight();
    chat.Alias = "Bob";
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
  // A presence file for another node.
  void Present(int node, const std::string& alias = "X") {
    Put("NOD." + std::to_string(node),
        "|Node:| " + std::to_string(node) + " ^-^ " + alias + " @From@ Town\r\n");
  }

  testing::TestDoor t;
  ChatSession chat{t.door, 1};
};

}  // namespace gabline
