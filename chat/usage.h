// What the program says about itself: "gabline --help" (also -h and /?) and
// "gabline --version". Asked for alone on the command line, these print to
// standard output and end at once, before anything opens a file: a sysop
// trying the program in any directory leaves nothing behind.
#pragma once

#include <string>
#include <vector>

namespace gabline {

// The build's version, from the project's version in CMakeLists.txt.
#ifdef GABLINE_VERSION
inline constexpr const char* kGablineVersion = GABLINE_VERSION;
#else
inline constexpr const char* kGablineVersion = "0.0.0";
#endif

enum class InfoRequest { None, Help, Version };

// Help for no word at all (somebody trying the program) and for exactly
// "--help", "-h" or "/?", the version for exactly "--version", each as the
// only word; anything else is a session.
InfoRequest InformationRequested(const std::vector<std::string>& args);

// The usage text, ending with a line end.
std::string UsageText();

// "gabline <version>" and a line end.
std::string VersionText();

}  // namespace gabline
