/*
 * Parses a fixture file line by line into a map from case name to raw bytes, reporting problems as
 * non-fatal test failures, so the caller still gets whatever could be read.
 */
#include "tests/support/byte_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace gabline::testing {

std::map<std::string, std::string> ReadByteFixture(const std::string& relative) {
  const std::string path = std::string(GABLINE_SOURCE_DIR) + "/tests/fixtures/" + relative;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing test fixture: " << path;
  std::map<std::string, std::string> cases;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string name, hex;
    if (!(words >> name)) continue;
    std::string bytes;
    while (words >> hex) {
      size_t used = 0;
      int value = -1;
      try {
        value = std::stoi(hex, &used, 16);
      } catch (const std::exception&) {
      }
      // stoi stops quietly at a bad digit: "1g" gives 1 with `used` 1, so the length is checked
      // too; "-1" uses both characters and falls to the sign test.
      if (hex.size() != 2 || used != 2 || value < 0) {
        ADD_FAILURE() << path << ":" << number << ": not a byte in hexadecimal: " << hex;
        break;
      }
      bytes.push_back(char(value));
    }
    // A repeated name keeps its last line; a name alone maps to no bytes.
    cases[name] = bytes;
  }
  return cases;
}

std::string FixtureBytes(const std::string& relative, const std::string& name) {
  const auto cases = ReadByteFixture(relative);
  const auto it = cases.find(name);
  EXPECT_NE(it, cases.end()) << "no case " << name << " in tests/fixtures/" << relative;
  return it == cases.end() ? std::string() : it->second;
}

}  // namespace gabline::testing
