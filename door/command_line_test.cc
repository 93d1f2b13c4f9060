/*
 * Feeds argument lists to ParseCommandLine and paths or text to the helpers around it, and
 * compares the results with tables of expected values. Environment lookups go through a function
 * built on a fixed map, so the variables of the process running the tests play no part. The
 * path-token and line-splitting tests cover functions declared in door_config.h, which take the
 * same kind of lookup.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

#include <map>

#include "door/door_config.h"

namespace gabline {
namespace {

// The lambda holds its own copy of the map, so the lookup stays valid after the argument is gone.
// A missing name gives nullopt, which is not the same as a variable set to an empty text.
EnvLookup EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

struct LineCase {
  std::vector<std::string> args;
  bool local;
  bool fossil;
  int irq;
  std::string config;
};

// Blanks inside one argument split it just as separate arguments do. Position matters too:
// "gab.cfg LOCAL" is no local start, because LOCAL counts only as the first word, and then the
// configuration path stays empty.
TEST(CommandLineTest, SwitchesAreWholeWords) {
  const std::vector<LineCase> cases = {
      {{"LOCAL"}, true, false, 0, ""},
      {{"local"}, true, false, 0, ""},
      {{"gab.cfg LOCAL"}, false, false, 0, "gab.cfg"},
      {{"/usr/local/gabline/gab.cfg"}, false, false, 0, "/usr/local/gabline/gab.cfg"},
      {{"/bbs/LOCALBBS/gab.cfg"}, false, false, 0, "/bbs/LOCALBBS/gab.cfg"},
      {{"gab.cfg", "/NOLOCALECHO"}, false, false, 0, "gab.cfg"},
      {{"gab.cfg /FD"}, false, true, 0, "gab.cfg"},
      {{"gab.cfg", "/fd"}, false, true, 0, "gab.cfg"},
      {{"gab.cfg /15"}, false, false, 15, "gab.cfg"},
      {{"gab.cfg *7"}, false, false, 7, "gab.cfg"},
      {{"gab.cfg /%IRQ%"}, false, false, 5, "gab.cfg"},
      {{"/srv/fdoors/gab.cfg"}, false, false, 0, "/srv/fdoors/gab.cfg"},
      {{"gab.cfg /FD /4"}, false, true, 4, "gab.cfg"},
      {{"gab.cfg /4 /9"}, false, false, 4, "gab.cfg"},  // the first counts
      {{"gab.cfg /123"}, false, false, 0, "gab.cfg"},   // three digits are no IRQ
      {{"  Gab.Cfg   /FD  "}, false, true, 0, "Gab.Cfg"},
      {{}, false, false, 0, ""},
  };
  // IRQ is set for the whole table, yet only the row with the %IRQ% token expects 5.
  const EnvLookup env = EnvOf({{"IRQ", "5"}});
  for (const LineCase& c : cases) {
    // The last row has no arguments, and front() on an empty vector is undefined.
    const std::string label = c.args.empty() ? "(none)" : c.args.front();
    CommandLine line = ParseCommandLine(c.args, env);
    EXPECT_EQ(line.LocalStart, c.local) << label;
    EXPECT_EQ(line.UseFossil, c.fossil) << label;
    EXPECT_EQ(line.ComIrq, c.irq) << label;
    EXPECT_EQ(line.ConfigPath, c.config) << label;
  }
}

TEST(CommandLineTest, IrqVariableUnsetGivesZero) {
  CommandLine line = ParseCommandLine({"gab.cfg /%IRQ%"}, EnvOf({}));
  EXPECT_EQ(line.ComIrq, 0);
}

// "Not given" must stay apart from 0: -1 leaves telnet to the drop file while /RAW forces 0.
// Likewise /NODE:x counts as no switch, but /NODE:0 is kept as 0.
TEST(CommandLineTest, ChannelAndCharacterSetSwitches) {
  const EnvLookup env = EnvOf({});
  EXPECT_EQ(ParseCommandLine({"gab.cfg"}, env).TelnetSwitch, -1);
  EXPECT_EQ(ParseCommandLine({"gab.cfg /TELNET"}, env).TelnetSwitch, 1);
  EXPECT_EQ(ParseCommandLine({"gab.cfg /raw"}, env).TelnetSwitch, 0);
  EXPECT_TRUE(ParseCommandLine({"gab.cfg /UTF8"}, env).Utf8Output);
  EXPECT_TRUE(ParseCommandLine({"gab.cfg /utf-8"}, env).Utf8Output);
  EXPECT_FALSE(ParseCommandLine({"/srv/utf8/gab.cfg"}, env).Utf8Output);
  EXPECT_EQ(ParseCommandLine({"gab.cfg /NODE:12"}, env).NodeSwitch, 12);
  EXPECT_EQ(ParseCommandLine({"gab.cfg /NODE:x"}, env).NodeSwitch, kNoNodeSwitch);
  EXPECT_EQ(ParseCommandLine({"gab.cfg"}, env).NodeSwitch, kNoNodeSwitch);
  EXPECT_EQ(ParseCommandLine({"gab.cfg /NODE:0"}, env).NodeSwitch, 0);
  // A word like /TELNETX is no switch.
  EXPECT_EQ(ParseCommandLine({"gab.cfg /TELNETX"}, env).TelnetSwitch, -1);
}

// Values go in without a separator, so SBBSNODE has to bring its own trailing slash.
TEST(PathTokensTest, ExpandsFirstOccurrenceAndUnsetIsEmpty) {
  const EnvLookup env = EnvOf({{"PCBNODE", "3"}, {"SBBSNODE", "/sbbs/node3/"}});
  struct Case {
    std::string in, out;
    int node;
  };
  const std::vector<Case> cases = {
      {"C:%PCBDIR%DOOR.SYS", "C:DOOR.SYS", 0},
      {"/bbs/node%PCBNODE%/door.sys", "/bbs/node3/door.sys", 0},
      {"/bbs/node%pcbnode%/door.sys", "/bbs/node3/door.sys", 0},
      {"%PCBNODE%/%PCBNODE%", "3/%PCBNODE%", 0},
      {"%SBBSNODE%door.sys", "/sbbs/node3/door.sys", 0},
      {"/bbs/n%NODE%/DOOR32.SYS", "/bbs/n7/DOOR32.SYS", 7},
      {"/bbs/n%NODE%/DOOR32.SYS", "/bbs/n/DOOR32.SYS", 0},
      {"%WCNODEID%%PCBDRIVE%x", "x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPathTokens(c.in, env, c.node), c.out) << c.in;
}

// A final line end closes the last line and opens no new one, while an empty line before it is
// kept.
TEST(SplitTextLinesTest, LineEnds) {
  EXPECT_EQ(SplitTextLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitTextLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitTextLines("").empty());
}

// A minus sign is accepted, and a value too large for 16 signed bits stops at 32767.
TEST(LeadingNumberTest, ReadsLeadingDigits) {
  EXPECT_EQ(LeadingNumber(" 12abc"), 12);
  EXPECT_EQ(LeadingNumber("COM1"), 0);
  EXPECT_EQ(LeadingNumber("-3"), -3);
  EXPECT_EQ(LeadingNumber("999999"), 32767);
}

}  // namespace
}  // namespace gabline
