/*
 * Checks that raw bytes become plain text within fixed bounds, and that the sysop hears of a cut
 * once. The same hostile bytes go through ShownLine and through MessageLines, as a whole line and
 * as a file's content, and must come out alike. Further cases sit on or just past the limits for a
 * line, for the number of lines and for the bytes of a message, and watch the cut flag as well as
 * the text.
 */
#include "nodes/shown_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "nodes/node_fixture_test.h"
#include "session/sysop_log.h"

namespace gabline {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fixture of tests/fixtures/hostile-text, as bytes.
std::string Hostile(const std::string& name) {
  std::ifstream in(std::string(GABLINE_SOURCE_DIR) + "/tests/fixtures/hostile-text/" + name,
                   std::ios::binary);
  // A missing fixture fails the test here, and the function then returns an empty string.
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// States the rule a second time, apart from the code under test. The cast keeps bytes 128 to 255
// from turning negative and being taken for control bytes.
bool IsText(const std::string& line) {
  for (char c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
  }
  return true;
}

// What other accounts write into the door directory becomes its text
// alone: every control byte goes, every CP437 character stays.
TEST(ShownTextTest, TheHostileFixturesAreShownAsTheirTextAlone) {
  struct Case {
    const char* fixture;
    const char* shown;
  };
  // Only the control bytes go; the printable rest of a sequence, such as "]0;", stays as
  // harmless-looking text. The CP437 literal is split after \x9B because the 2 would otherwise be
  // read as another digit of the hex escape.
  const Case cases[] = {
      {"osc-window-title.bin", "Window ]0;you have been ownedtitle"},
      {"osc-title-st.bin", "Title ]2;owned again\\ended by ST"},
      {"alternate-screen.bin", "Alternate [?1049hscreen[?1049l back"},
      {"dcs-string.bin", "Device P1$r0m\\control string"},
      {"lone-cr.bin", "Harmless textFORGED OVERWRITE"},
      {"nul-bytes.bin", "Nul bytes inside"},
      {"clear-and-home.bin", "Clear [2J[Hscreen"},
      {"bell-backspace-del.bin", "Bell backspace del end"},
      {"cp437-high.bin",
       "Box \xB0\xB1\xB2\xDB caf\x82 \x9B"
       "2J stays CP437"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string raw = Hostile(c.fixture);
    EXPECT_EQ(ShownLine(raw), c.shown);
    // As a message file's line, with CR LF or LF alone after it.
    for (const std::string& file : {raw + "\r\n", raw + "\n", raw}) {
      // LF ends the line and the CR before it falls to the control byte rule, so all three endings
      // give the same single line.
      const ShownLines shown = MessageLines(file);
      EXPECT_THAT(shown.lines, ElementsAre(c.shown));
      EXPECT_FALSE(shown.cut);
    }
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  const std::string shown = ShownLine(all);
  EXPECT_TRUE(IsText(shown));
  EXPECT_EQ(shown.size(), 256u - 33u);  // 0-31 and 127 dropped
}

TEST(ShownTextTest, LinesLinesAndBytesOfAMessageAreBounded) {
  struct Case {
    const char* what;
    std::string raw;
    size_t lines;
    size_t longest;
    bool cut;
  };
  auto repeat = [](const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line + "\r\n";
    return out;
  };
  const std::string line500(500, 'x');
  // Control bytes are dropped before the length is measured, so 512 letters with ESC and BEL after
  // them are not cut. A line end at the end of the file opens no further line: "one\r\ntwo\r\n"
  // has two lines, and an empty file has none.
  const Case cases[] = {
      {"a message as a caller writes it", repeat(std::string(70, 'a'), 19), 19, 70, false},
      {"the longest line shown", std::string(512, 'b') + "\r\n", 1, 512, false},
      {"a line one byte too long", std::string(513, 'b') + "\r\n", 1, 512, true},
      {"control bytes do not count", std::string(512, 'b') + "\x1b\x07\r\n", 1, 512, false},
      {"500 KB on one line", std::string(500 * 1024, 'c'), 1, 512, true},
      {"30 lines", repeat("short", 30), 19, 5, true},
      // 16 lines of 500 bytes are 8000, the 17th would pass 8 KB.
      {"19 lines of 500 bytes", repeat(line500, 19), 16, 500, true},
      {"500 KB of lines", repeat(std::string(5000, 'd'), 100), 16, 512, true},
      {"a file that ends with a line end", "one\r\ntwo\r\n", 2, 3, false},
      {"the last line without one", "one\r\ntwo", 2, 3, false},
      {"blank lines stay", "\r\n\r\nthree\r\n", 3, 5, false},
      {"nothing", "", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShownLines shown = MessageLines(c.raw);
    // For 100 lines of 5000 bytes, each is first cut to 512, then 16 of them fill the 8192 bytes
    // and the 17th is left out whole.
    EXPECT_EQ(shown.lines.size(), c.lines);
    size_t longest = 0, bytes = 0;
    for (const std::string& line : shown.lines) {
      longest = std::max(longest, line.size());
      bytes += line.size();
      EXPECT_TRUE(IsText(line));
    }
    EXPECT_EQ(longest, c.longest);
    EXPECT_LE(bytes, kShownMessageBytes);
    EXPECT_EQ(shown.cut, c.cut);
  }
}

TEST(ShownTextTest, LinesAlreadyCutAreBoundedAlike) {
  const std::string raw(600, 'x');
  // The 25 views share one string, which must outlive them.
  std::vector<std::string_view> lines(25, raw);
  const ShownLines shown = MessageLines(lines);
  EXPECT_EQ(shown.lines.size(), 16u);  // 16 x 512 = 8192
  // Set for two reasons here: each line loses 88 of its 600 bytes, and the 17th line no longer
  // fits.
  EXPECT_TRUE(shown.cut);
  EXPECT_EQ(shown.lines.front(), std::string(512, 'x'));
}

struct ShownTextLogTest : ::testing::Test, NodeFixture {};

TEST_F(ShownTextLogTest, ACutIsLoggedOnceASession) {
  LogShownTextCut(node, "/bbs/PU000001.5");
  // A different name on purpose: the flag belongs to the session and not to the file, so this
  // second cut leaves no trace in the log.
  LogShownTextCut(node, "/bbs/RECENT.DAT");
  const std::string log = Get(kSysopLogName);
  EXPECT_THAT(log, HasSubstr("Text of /bbs/PU000001.5 was cut to what is shown of one message "
                             "(19 lines, 8 KB, lines of 512 bytes)"));
  EXPECT_EQ(log.find("RECENT.DAT"), std::string::npos);
}

}  // namespace
}  // namespace gabline
