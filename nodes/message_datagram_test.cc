#include "nodes/message_datagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gabline {
namespace {

TEST(MessageDatagramTest, EveryDatagramReadsBackWhatItsWriterWrote) {
  const std::vector<MessageDatagram> cases = {
      {5, 1772548205123456789, MessageKind::kPublic, PublicHeader(5, "Bob") + "\r\nhello\r\n"},
      {1, 1, MessageKind::kPrivate, "one line\r\n"},
      {100, INT64_MAX, MessageKind::kAction, ActionLine(100, "Ann waves") + "\r\n"},
      {99999, 42, MessageKind::kOther, "no header\r\n"},
      {7, 1000, MessageKind::kCompanion, "x\r\n"},
      {50, 1000, MessageKind::kFromNetwork, NetworkHeader("Board Two", "Sue") + "\r\nhi\r\n"},
      {0, 2000, MessageKind::kSysop, "the sysop's view speaks as node 0\r\n"},
      // Bytes as a file holds them: markup, a line without CR LF, CP437.
      {12, 77, MessageKind::kPublic, std::string("\x01\xb0|a|\r\n\r\nlast", 14)},
  };
  for (const MessageDatagram& m : cases) {
    MessageDatagram read;
    ASSERT_TRUE(ParseMessageDatagram(FormatMessageDatagram(m), read)) << m.data;
    EXPECT_EQ(read, m);
  }
}

TEST(MessageDatagramTest, TheBytesOfADatagram) {
  EXPECT_EQ(FormatMessageDatagram({5, 1772548205000000001, MessageKind::kPublic, "hi\r\n"}),
            "GABMSG1 5 1772548205000000001 P\r\nhi\r\n");
  EXPECT_EQ(FormatMessageDatagram({12, 3, MessageKind::kPrivate, "a\r\n"}),
            "GABMSG1 12 3 M\r\na\r\n");
}

TEST(MessageDatagramTest, AnythingElseIsNoMessage) {
  const std::vector<std::string> bad = {
      "",
      "GABMSG1",
      "GABMSG1 5 1 P",                             // no line end
      "GABMSG1 5 1 P\r\n",                         // no lines
      "GABMSG2 5 1 P\r\nx\r\n",                    // another version
      "gabmsg1 5 1 P\r\nx\r\n",                    //
      "GABMSG1 00 1 P\r\nx\r\n",                   // node 0 with a leading zero
      "GABMSG1 05 1 P\r\nx\r\n",                   // a leading zero
      "GABMSG1 100000 1 P\r\nx\r\n",               // beyond the highest node
      "GABMSG1 -5 1 P\r\nx\r\n",                   //
      "GABMSG1 5 0 P\r\nx\r\n",                    // no stamp
      "GABMSG1 5 9223372036854775808 P\r\nx\r\n",  // past INT64_MAX
      "GABMSG1 5 99999999999999999999 P\r\nx\r\n",
      "GABMSG1 5 1 Q\r\nx\r\n",   // no such kind
      "GABMSG1 5 1 PP\r\nx\r\n",  //
      "GABMSG1 5 1 P \r\nx\r\n",  // something after the kind
      "GABMSG1 5  1 P\r\nx\r\n",  // two blanks
      "GABMSG1 5 1\r\nx\r\n",     // a field missing
      "GABMSG1 5 1 P\nx\r\n",     // LF alone
      "PU143005.5",               // a wake datagram's name
      "GABMSG1 5 1 " + std::string(200, 'P') + "\r\nx\r\n",
  };
  for (const std::string& bytes : bad) {
    MessageDatagram m{3, 4, MessageKind::kAction, "kept"};
    EXPECT_FALSE(ParseMessageDatagram(bytes, m)) << bytes;
    EXPECT_EQ(m, (MessageDatagram{3, 4, MessageKind::kAction, "kept"})) << bytes;
  }
}

}  // namespace
}  // namespace gabline
