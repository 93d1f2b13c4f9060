// Test helpers of the drop-file tests: a door on a temporary directory with
// a drop file in it, the start-up's invariants, and a file cut into lines
// with their ends.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfiles/getsys.h"
#include "tests/support/test_door.h"

namespace gabline::testing {

// The bytes of a file of the host; a fixture that is missing fails the test
// with its path instead of reading as empty and looking like a parsing fault.
inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "missing test fixture: " << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string FixturePath(const std::string& name) {
  return std::string(GABLINE_SOURCE_DIR) + "/tests/fixtures/dropfiles/" + name;
}

// Drop files as real BBS software wrote them (tests/fixtures/dropfiles-real,
// whose SOURCES.md says where each one comes from).
inline std::string RealPath(const std::string& name) {
  return std::string(GABLINE_SOURCE_DIR) + "/tests/fixtures/dropfiles-real/" + name;
}

// Each line with its end, as written.
inline std::vector<std::string> LinesWithEnds(const std::string& data) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == std::string::npos ? data.size() : nl + 1;
    out.push_back(data.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// Points the door at `relative` in its directory, named as the sysop wrote
// it; DropFilePath is the upper-cased text, as the start-up stores it.
inline void PointAt(TestDoor& t, const std::string& relative) {
  t.door.session.DropFileOpenPath = t.dir.path() + "/" + relative;
  std::string upper = t.door.session.DropFileOpenPath;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  t.door.session.DropFilePath = upper;
}

// The start-up's invariants once the reader returned.
inline void ApplyStartInvariants(SessionRecord& s) {
  if (s.FirstName.empty()) {
    size_t blank = s.UserName.find(' ');
    if (blank != std::string::npos) s.FirstName = s.UserName.substr(0, blank);
  }
  s.LocalMode = s.ConnectSpeed == "LOCAL" ? 1 : 0;
}

// Writes `content` as `relative` and reads it as the start-up would.
inline void ReadAs(TestDoor& t, const std::string& relative, const std::string& content) {
  t.dir.Write(relative, content);
  PointAt(t, relative);
  ReadDropFile(t.door);
  ApplyStartInvariants(t.door.session);
}

// CR LF lines.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace gabline::testing
