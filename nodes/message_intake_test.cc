#include "chat/message_file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "chat/chat_fixture_test.h"
#include "chat/incoming.h"
#include "door/door_exit.h"

namespace gabline {
namespace {

class MessageFileCheckTest : public ::testing::Test, public ChatFixture {
 protected:
  MessageFileCheckTest() {
    MakePlain();
    t.door.session.NodeNumber = 4;
  }
  std::string P(const std::string& name) const { return t.dir.path() + "/" + name; }
};

TEST_F(MessageFileCheckTest, HostileFilesAreTakenAwayLoggedAndThePlainOneStillShown) {
  Put("secret", "TARGET TEXT");
  ASSERT_EQ(symlink(P("secret").c_str(), P("PU000001.4").c_str()), 0);
  ASSERT_EQ(mkfifo(P("PU000002.4").c_str(), 0660), 0);
  {
    std::ofstream big(P("PU000003.4"));
    big.seekp((int64_t(2) << 30) - 1);
    big.put('x');
  }
  ASSERT_EQ(mkdir(P("PU000004.4").c_str(), 0770), 0);
  Put("PU000005.4", "a real line\r\n");

  EXPECT_TRUE(ShowIncoming(chat));
  const std::string sent = t.channel.TakeSent();
  EXPECT_NE(sent.find("a real line"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("TARGET"), std::string::npos) << sent;
  // Only the names went: the link's target is as it was.
  EXPECT_EQ(Get("secret"), "TARGET TEXT");
  EXPECT_EQ(Matching("PU", ".4"), std::vector<std::string>{"PU000004.4"});
  const std::string log = Get(kSysopLogName);
  for (const char* line :
       {"PU000001.4 is a symbolic link: removed unread", "PU000002.4 is a FIFO: removed unread",
        "PU000003.4 is larger than 64 KB: removed unread"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // A directory is no file a search finds: it stays, and nothing more is said.
  EXPECT_FALSE(ShowIncoming(chat));
  EXPECT_EQ(Get(kSysopLogName), log);
}

TEST_F(MessageFileCheckTest, APlainFileOfAMessagesSizeIsNoProblem) {
  Put("PU000001.4", std::string(kMaxMessageBytes, 'x'));
  Put("PU000002.4", std::string(kMaxMessageBytes + 1, 'x'));
  EXPECT_EQ(MessageFileProblem(*t.door.io.fs, P("PU000001.4")), "");
  EXPECT_EQ(MessageFileProblem(*t.door.io.fs, P("PU000002.4")), "larger than 64 KB");
  EXPECT_EQ(MessageFileProblem(*t.door.io.fs, P("PU000009.4")), "");  // gone: the read decides
}

}  // namespace
}  // namespace gabline
