/*
 * Checks which command lines ask for information and which start a session, and that the build
 * passes its version in.
 */
#include "chat/usage.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(UsageTest, OnlyTheInformationWordsAloneAskForInformation) {
  struct Case {
    std::vector<std::string> args;
    InfoRequest want;
  };
  const Case cases[] = {
      {{"--help"}, InfoRequest::Help},
      {{"-h"}, InfoRequest::Help},
      {{"/?"}, InfoRequest::Help},
      {{"--version"}, InfoRequest::Version},
      // No word at all is somebody trying the program: the usage.
      {{}, InfoRequest::Help},
      // A session's command lines stay sessions.
      {{"LOCAL"}, InfoRequest::None},
      {{"/bbs/gab.cfg", "/FD"}, InfoRequest::None},
      {{"--help", "/FD"}, InfoRequest::None},
      {{"/bbs/gab.cfg", "--version"}, InfoRequest::None},
      {{"--HELP"}, InfoRequest::None},
      {{"-H"}, InfoRequest::None},
  };
  for (const Case& c : cases) {
    // The words joined, to tell which case failed; empty for the case without words.
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(InformationRequested(c.args), c.want) << shown;
  }
}

TEST(UsageTest, TheVersionIsTheBuildsOne) {
  EXPECT_EQ(VersionText(), std::string("gabline ") + kGablineVersion + "\n");
  // "0.0.0" is the header's fallback when GABLINE_VERSION is not defined, so a build that forgets
  // to define it fails here. STRNE compares the characters, not the pointers.
  EXPECT_STRNE(kGablineVersion, "0.0.0");
}

}  // namespace
}  // namespace gabline
