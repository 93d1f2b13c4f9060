#include "bridge/bridge_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

constexpr const char* kGood =
    "[bridge]\r\nServer = irc.example.net\r\nPort = 6697\r\nTls = on\r\nCaFile = /etc/ca.pem\r\n"
    "Channel = gabline\r\nNick = boardone\r\nNode = 50\r\nPassword = p w\r\n"
    "BbsName = Board One\r\n";

TEST(BridgeConfig, ReadsEveryKey) {
  BridgeConfig c;
  const Status read = ParseBridgeConfig(kGood, c);
  ASSERT_TRUE(read.ok()) << read.text();
  EXPECT_EQ(c.server.host, "irc.example.net");
  EXPECT_EQ(c.server.port, 6697);
  EXPECT_TRUE(c.server.tls);
  EXPECT_EQ(c.server.ca_file, "/etc/ca.pem");
  EXPECT_EQ(c.channel, "#gabline");  // "#" added
  EXPECT_EQ(c.nick, "boardone");
  EXPECT_EQ(c.node, 50);
  EXPECT_EQ(c.password, "p w");
  EXPECT_EQ(c.bbs_name, "Board One");

  // Defaults: the port follows Tls, the board is named by the nick.
  ASSERT_TRUE(ParseBridgeConfig("[bridge]\nServer=h\nChannel=#c\nNick=n\nNode=1\n", c).ok());
  EXPECT_EQ(c.server.port, 6667);
  EXPECT_FALSE(c.server.tls);
  EXPECT_EQ(c.bbs_name, "n");
}

TEST(BridgeConfig, RefusesBadSettingsNamingThem) {
  const std::string base = "[bridge]\nServer=h\nChannel=#c\nNick=n\n";
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {base, "has no Node"},
      {base + "Node=0\n", "Node must be a number from 1 to 100"},
      {base + "Node=101\n", "Node must be a number from 1 to 100"},
      {base + "Node=5x\n", "Node must be a number"},
      {base + "Node=5\nPort=70000\n", "Port must be a number from 1 to 65535"},
      {base + "Node=5\nTls=maybe\n", "Tls must be on or off"},
      {"[bridge]\nServer=h\nChannel=#c d\nNick=n\nNode=5\n", "Channel is not a channel name"},
      {"[bridge]\nServer=h\nChannel=#c\nNick=n n\nNode=5\n", "Nick is not a nick"},
      {"[bridge]\nServer=-x\nChannel=#c\nNick=n\nNode=5\n", "Server is not a host name"},
      {"[bridge]\nChannel=#c\nNick=n\nNode=5\n", "has no Server"},
  };
  for (const Case& c : cases) {
    BridgeConfig config;
    const Status problem = ParseBridgeConfig(c.text, config);
    EXPECT_FALSE(problem.ok()) << c.text;
    EXPECT_NE(problem.text().find(c.says), std::string::npos) << problem.text();
  }
}

TEST(BridgeConfig, FileReadableByOthersIsRefused) {
  testing::TempDir dir;
  dir.Write("BRIDGE.INI", kGood);
  const std::string path = dir.path() + "/BRIDGE.INI";
  BridgeConfig c;
  for (mode_t mode : {0644, 0640, 0604, 0660}) {
    chmod(path.c_str(), mode);
    const Status problem =
        LoadBridgeConfig(DefaultFileSystem(), dir.path(), kBridgeSettingsName, c);
    EXPECT_FALSE(problem.ok()) << mode;
    EXPECT_NE(problem.text().find("may be read by others"), std::string::npos) << problem.text();
    EXPECT_EQ(problem.text().find("p w"), std::string::npos);
  }
  chmod(path.c_str(), 0640);
  EXPECT_EQ(LoadBridgeConfig(DefaultFileSystem(), dir.path(), kBridgeSettingsName, c).text(),
            path +
                " may be read by others (mode 0640); it holds the server's password: chmod 600 " +
                path);
  chmod(path.c_str(), 0600);
  const Status read = LoadBridgeConfig(DefaultFileSystem(), dir.path(), kBridgeSettingsName, c);
  EXPECT_TRUE(read.ok()) << read.text();
  testing::TempDir empty;
  const Status missing =
      LoadBridgeConfig(DefaultFileSystem(), empty.path(), kBridgeSettingsName, c);
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_NE(missing.text().find("BRIDGE.INI"), std::string::npos);
}

}  // namespace
}  // namespace gabline

namespace gabline {
namespace {

TEST(BridgeConfig, TheExampleFileReads) {
  testing::TempDir dir;
  const std::string example = GABLINE_SOURCE_DIR "/packaging/BRIDGE.INI.example";
  std::string text;
  ASSERT_EQ(DefaultFileSystem().ReadFile(example, text), 0) << example;
  BridgeConfig c;
  const Status read = ParseBridgeConfig(text, c);
  ASSERT_TRUE(read.ok()) << read.text();
  EXPECT_EQ(c.server.host, "irc.example.net");
  EXPECT_EQ(c.channel, "#gabline");
  EXPECT_EQ(c.node, 99);
  EXPECT_TRUE(c.server.tls);
  EXPECT_EQ(c.bbs_name, "My Board");
  EXPECT_EQ(c.password, "");
}

}  // namespace
}  // namespace gabline
