// Byte fixtures: files under tests/fixtures that record what other programs
// send (a caller's terminal), one case a line as a name and its bytes in
// hexadecimal, "#" starting a comment.
#pragma once

#include <map>
#include <string>

namespace gabline::testing {

// The cases of tests/fixtures/<relative> by name. A missing or malformed file
// fails the test that reads it, naming the file and the line.
std::map<std::string, std::string> ReadByteFixture(const std::string& relative);

// One case of that file; a missing name fails the test.
std::string FixtureBytes(const std::string& relative, const std::string& name);

}  // namespace gabline::testing
