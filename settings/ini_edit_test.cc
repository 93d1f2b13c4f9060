#include "settings/ini_edit.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"

namespace gabline {
namespace {

TEST(WithSetting, AddsOneLineAndLeavesEveryOtherAsItWas) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      // After the section's header, with the file's own line ends.
      {"; my door\r\n[gabline]\r\nRecentLines = 15 ; keep some\r\n",
       "; my door\r\n[gabline]\r\nBannedNames=BANNED.TXT\r\nRecentLines = 15 ; keep some\r\n"},
      {"[other]\nx=1\n[GabLine]\n\n# note\n",
       "[other]\nx=1\n[GabLine]\nBannedNames=BANNED.TXT\n\n# note\n"},
      // The key there already (empty, or another value): that line only.
      {"[gabline]\r\nbannednames =\r\nLogMaxKB=9\r\n",
       "[gabline]\r\nBannedNames=BANNED.TXT\r\nLogMaxKB=9\r\n"},
      // No such section: at the end under a new header.
      {"[bridge]\nNode=50", "[bridge]\nNode=50\n[gabline]\nBannedNames=BANNED.TXT\n"},
      {"", "[gabline]\r\nBannedNames=BANNED.TXT\r\n"},
      // A header on the last line, without its end.
      {"[gabline]", "[gabline]\r\nBannedNames=BANNED.TXT\r\n"},
      // A lone CR ends a line for the reader too.
      {"[gabline]\rLogMaxKB=1\r", "[gabline]\rBannedNames=BANNED.TXT\rLogMaxKB=1\r"},
  };
  for (const auto& c : cases) {
    const std::string got = WithSetting(c.text, "gabline", "BannedNames", "BANNED.TXT");
    EXPECT_EQ(got, c.want) << c.text;
    EXPECT_EQ(ParseIni(got).Get("gabline", "BannedNames"), "BANNED.TXT") << c.text;
  }
}

}  // namespace
}  // namespace gabline
