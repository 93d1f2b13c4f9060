/*
 * Checks the reading of bridge settings at two levels. Most tests give text to ParseBridgeConfig
 * through Parse and compare the resulting fields or the exact complaint; those about file modes,
 * missing files and file names go through Load with real files in a temporary directory. The
 * complaints are compared word for word in several places, so a change of wording or of line
 * counting in the settings reader shows up here.
 */
#include "bridge/bridge_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

// The tests read a failure's text beside its verdict.
bool Parse(const std::string& text, BridgeConfig& config, std::string& problem,
           const std::string& file = kBridgeSettingsName) {
  // The text is copied out on success too, so `problem` never keeps the complaint of an earlier
  // call.
  const Status status = ParseBridgeConfig(text, config, file);
  problem = status.text();
  return status.ok();
}

bool Load(FileSystem& fs, const std::string& dir, const std::string& name, BridgeConfig& config,
          std::string& problem) {
  const Status status = LoadBridgeConfig(fs, dir, name, config);
  problem = status.text();
  return status.ok();
}

// Every value differs from its default or needs some handling: CR LF line ends, blanks around "=",
// a channel without its mark, a blank inside the password and two blanks in a row in the sysop's
// name, which must both survive. The optional pacing keys are left out.
constexpr const char* kGood =
    "[bridge]\r\nServer = irc.example.net\r\nPort = 6697\r\nTls = on\r\nCaFile = /etc/ca.pem\r\n"
    "Channel = gabline\r\nNick = boardone\r\nNode = 50\r\nPassword = p w\r\n"
    "BbsName = Board One\r\nSysopName = Sam  Sysop\r\n";

TEST(BridgeConfig, ReadsEveryKey) {
  BridgeConfig c;
  std::string problem;
  ASSERT_TRUE(Parse(kGood, c, problem)) << problem;
  EXPECT_EQ(c.server.host, "irc.example.net");
  EXPECT_EQ(c.server.port, 6697);
  EXPECT_TRUE(c.server.tls);
  EXPECT_EQ(c.server.ca_file, "/etc/ca.pem");
  EXPECT_EQ(c.channel, "#gabline");  // "#" added
  EXPECT_EQ(c.nick, "boardone");
  EXPECT_EQ(c.node, 50);
  EXPECT_EQ(c.password, "p w");
  EXPECT_EQ(c.bbs_name, "Board One");
  EXPECT_EQ(c.sysop_name, "Sam  Sysop");

  // Defaults: the port follows Tls, the board is named by the nick.
  ASSERT_TRUE(Parse("[bridge]\nServer=h\nChannel=#c\nNick=n\nNode=1\n", c, problem));
  // `c` still held port 6697 and Tls on from the first parse, so these checks also show that a
  // parse starts from a clean config.
  EXPECT_EQ(c.server.port, 6667);
  EXPECT_FALSE(c.server.tls);
  EXPECT_EQ(c.bbs_name, "n");
}

// Each text has one fault that must stop the bridge, and the complaint must match in full,
// including the line number where there is one.
TEST(BridgeConfig, RefusesBadSettingsNamingThem) {
  const std::string base = "[bridge]\nServer=h\nChannel=#c\nNick=n\n";
  struct Case {
    std::string text;
    std::string says;
  };
  // A required key that is missing has no line to point at, so its complaint names only the
  // section; "Node=" with nothing after it counts as missing too. "5x" and "+5" show that a number
  // must be digits from end to end.
  const Case cases[] = {
      {base, "BRIDGE.INI: [bridge] has no Node"},
      {base + "Node=\n", "BRIDGE.INI: [bridge] has no Node"},
      {base + "Node=0\n", "BRIDGE.INI line 5: Node=0 is not a whole number from 1 to 100"},
      {base + "Node=101\n", "BRIDGE.INI line 5: Node=101 is not a whole number from 1 to 100"},
      {base + "Node=5x\n", "BRIDGE.INI line 5: Node=5x is not a whole number from 1 to 100"},
      {base + "Node=+5\n", "BRIDGE.INI line 5: Node=+5 is not a whole number from 1 to 100"},
      {base + "Node=5\nPort=70000\n",
       "BRIDGE.INI line 6: Port=70000 is not a whole number from 1 to 65535"},
      {base + "Node=5\nTls=maybe\n", "BRIDGE.INI line 6: Tls=maybe is not on or off"},
      {"[bridge]\nServer=h\nChannel=#c d\nNick=n\nNode=5\n",
       "BRIDGE.INI line 3: Channel=#c d is not a channel name"},
      {"[bridge]\nServer=h\nChannel=#c\nNick=n n\nNode=5\n",
       "BRIDGE.INI line 4: Nick=n n is not a nick"},
      {"[bridge]\nServer=-x\nChannel=#c\nNick=n\nNode=5\n",
       "BRIDGE.INI line 2: Server=-x is not a host name"},
      {"[bridge]\nChannel=#c\nNick=n\nNode=5\n", "BRIDGE.INI: [bridge] has no Server"},
      // What GABLINE.INI names and goes on past stops the bridge.
      {base + "Node=5\nColour=blue\n", "BRIDGE.INI line 6: unknown key Colour in [bridge]"},
      {base + "Node=5\nnot a setting\n",
       "BRIDGE.INI line 6 is not a [section], key=value or comment"},
      {base + "Node=5\nNode=6\n", "BRIDGE.INI line 6: Node is set again (also on line 5)"},
      {"Node=5\n" + base, "BRIDGE.INI line 1: Node stands before [bridge]"},
      {base + "Node=5\n[gabline]\nLogMaxKB=5\n",
       "BRIDGE.INI line 6: section [gabline] is not [bridge]"},
  };
  for (const Case& c : cases) {
    BridgeConfig config;
    std::string problem;
    EXPECT_FALSE(Parse(c.text, config, problem)) << c.text;
    EXPECT_EQ(problem, c.says);
  }
}

// The password is never quoted, whatever is wrong with it or around it.
TEST(BridgeConfig, ComplaintsNeverQuoteThePassword) {
  // Five good lines, so that the password line, number 6, is the only thing wrong in each case.
  const std::string base = "[bridge]\nServer=h\nChannel=#c\nNick=n\nNode=5\n";
  const std::string secret = "s3cret-Pass-77";
  // Four ways to go wrong near a password: a control character in it, a value above the 400
  // characters allowed, a line without "=", where the reader cannot tell key from value, and the
  // key set twice.
  const std::string cases[] = {
      base + "Password=" + secret + "\x01\n",
      base + "Password=" + secret + std::string(400, 'x') + "\n",
      base + "Password " + secret + "\n",
      base + "Password=" + secret + "\nPassword=" + secret + "2\n",
  };
  for (const std::string& text : cases) {
    BridgeConfig config;
    std::string problem;
    EXPECT_FALSE(Parse(text, config, problem));
    // The line number must still be there, since it is all that leads the sysop to the fault when
    // the value is withheld.
    EXPECT_NE(problem.find("BRIDGE.INI line"), std::string::npos) << problem;
    EXPECT_EQ(problem.find(secret), std::string::npos) << problem;
  }
  BridgeConfig config;
  std::string problem;
  // The first case again, with its whole text, to pin the wording that replaces the value.
  ASSERT_FALSE(Parse(cases[0], config, problem));
  EXPECT_EQ(problem,
            "BRIDGE.INI line 6: Password is not text of at most 400 characters without "
            "control characters (the value is not shown)");
}

// A line too long is ignored whole and told, and the bridge still starts:
// the tail of a long comment never becomes a setting.
TEST(BridgeConfig, ALongCommentLineSetsNothing) {
  // One comment line under the limit and one over it: with "; " and "Node=5" added they are 205
  // and 1032 characters long, against a limit of 1024.
  for (size_t length : {size_t(197), kMaxIniLine}) {
    SCOPED_TRACE(length);
    BridgeConfig c;
    std::string problem;
    ASSERT_TRUE(Parse("\xEF\xBB\xBF[bridge]\rServer=h\r; " + std::string(length, 'x') +
                          "Node=5\rChannel=#c\rNick=n\rNode=50\r",
                      c, problem))
        << problem;
    // Had the comment's tail been taken for a setting, Node would have been set twice and the
    // parse would have failed.
    EXPECT_EQ(c.node, 50);
    if (length < kMaxIniLine) {
      EXPECT_TRUE(c.notices.empty());
    } else {
      EXPECT_EQ(
          c.notices,
          (std::vector<std::string>{"BRIDGE.INI line 3 is longer than 1024 characters; ignored"}));
    }
  }
}

// Covers the mode check on a file whose contents are good, so that the mode alone decides.
TEST(BridgeConfig, FileReadableByOthersIsRefused) {
  testing::TempDir dir;
  dir.Write("BRIDGE.INI", kGood);
  const std::string path = dir.path() + "/BRIDGE.INI";
  BridgeConfig c;
  std::string problem;
  // Each mode lets the group, others or both read the file; 0640 and 0604 test the two separately.
  for (mode_t mode : {0644, 0640, 0604, 0660}) {
    // An explicit chmod sets the mode exactly, whatever the umask made of the new file.
    chmod(path.c_str(), mode);
    EXPECT_FALSE(Load(DefaultFileSystem(), dir.path(), kBridgeSettingsName, c, problem)) << mode;
    EXPECT_NE(problem.find("may be read by others"), std::string::npos) << problem;
    EXPECT_EQ(problem.find("p w"), std::string::npos);
  }
  // The same file with only its mode changed now loads, which shows that the refusals above had no
  // other cause.
  chmod(path.c_str(), 0600);
  EXPECT_TRUE(Load(DefaultFileSystem(), dir.path(), kBridgeSettingsName, c, problem)) << problem;
  // A directory without the file must fail as well, with a complaint that names what was looked
  // for.
  testing::TempDir empty;
  EXPECT_FALSE(Load(DefaultFileSystem(), empty.path(), kBridgeSettingsName, c, problem));
  EXPECT_NE(problem.find("BRIDGE.INI"), std::string::npos);
}

TEST(BridgeConfig, ASecondBridgesFileIsNamedInItsComplaints) {
  testing::TempDir dir;
  // Channel and Nick are missing here too, yet the expected complaint is about Node=0: a bad value
  // is reported ahead of missing keys.
  dir.Write("OTHERNET.INI", "[bridge]\nServer=h\nNode=0\n");
  // Without this the mode check could refuse the file before its contents are looked at.
  chmod((dir.path() + "/OTHERNET.INI").c_str(), 0600);
  BridgeConfig c;
  std::string problem;
  EXPECT_FALSE(Load(DefaultFileSystem(), dir.path(), "OTHERNET.INI", c, problem));
  EXPECT_EQ(problem, "OTHERNET.INI line 3: Node=0 is not a whole number from 1 to 100");
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

// Keeps the packaged example in step with the parser: a key renamed in the table but not in the
// example fails here. The values below are those of the example, so they change along with it.
TEST(BridgeConfig, TheExampleFileReads) {
  testing::TempDir dir;
  // GABLINE_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
  // path at compile time.
  const std::string example = GABLINE_SOURCE_DIR "/packaging/BRIDGE.INI.example";
  std::string text;
  ASSERT_EQ(DefaultFileSystem().ReadFile(example, text), 0) << example;
  BridgeConfig c;
  std::string problem;
  // Parse rather than Load, so the mode of the file in the source tree does not matter.
  ASSERT_TRUE(Parse(text, c, problem)) << problem;
  EXPECT_EQ(c.server.host, "irc.example.net");
  EXPECT_EQ(c.channel, "#gabline");
  EXPECT_EQ(c.node, 99);
  EXPECT_TRUE(c.server.tls);
  EXPECT_EQ(c.bbs_name, "My Board");
  EXPECT_EQ(c.password, "");
}

}  // namespace
}  // namespace gabline
