#include "monitor/monitor_command.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

// The list's fields come from drop files and presence files other programs
// may write, in CP437. The sysop's shell terminal gets them as UTF-8 with
// every control shown as "?", each column as wide as the heading's.
TEST(NodeList, NamesReachTheSysopsTerminalAsTheyReadAndNothingElse) {
  NodeListing listing;
  listing.sockets = 2;
  listing.running.push_back({3, "Zo\x82", "Ren\x82 M\x81ller", "Caf\x82 \x9b", 42});
  listing.running.push_back({12, "Bob\x1b[2J", "Bob\x07 Smith",
                             "Mars\x9b"
                             "1m",
                             7});
  const std::string text = FormatNodeList(listing, "/srv/door");
  EXPECT_NE(text.find("3     Zoé                   René Müller           Café ¢"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("12    Bob?[2J               Bob? Smith            Mars¢1m"),
            std::string::npos)
      << text;
  for (unsigned char c : text) EXPECT_FALSE(c < 32 && c != '\n') << text;
  EXPECT_EQ(text.find('\x9b'), std::string::npos);  // no 8-bit CSI
}

}  // namespace
}  // namespace gabline
