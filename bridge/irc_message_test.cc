/*
 * Tests the pieces beneath the IRC link one by one: parsing a line, comparing names, CTCP, cutting
 * received bytes into lines, and pacing what is sent. The send queue is given its times as plain
 * numbers, so the pacing test needs no clock.
 */
#include "bridge/irc_message.h"

#include <gtest/gtest.h>

#include "bridge/send_queue.h"
#include "sys/irc_line_buffer.h"

namespace gabline {
namespace {

TEST(IrcMessage, ParsesPrefixCommandAndParameters) {
  IrcMessage m;
  // Tags are skipped, and the double blank in the last parameter must survive.
  ASSERT_TRUE(ParseIrcLine("@time=x :alice!u@h PRIVMSG #chan :hello  there", m));
  EXPECT_EQ(m.Nick(), "alice");
  EXPECT_EQ(m.command, "PRIVMSG");
  EXPECT_EQ(m.params, (std::vector<std::string>{"#chan", "hello  there"}));
  ASSERT_TRUE(ParseIrcLine("ping :irc.test", m));
  EXPECT_EQ(m.command, "PING");
  EXPECT_EQ(m.Param(0), "irc.test");
  EXPECT_EQ(m.Param(5), "");
  EXPECT_FALSE(ParseIrcLine(":only.a.prefix", m));
  EXPECT_FALSE(ParseIrcLine("", m));
}

TEST(IrcMessage, NicksCompareUnderTheProtocolsCase) {
  EXPECT_TRUE(SameIrcName("Board[1]", "board{1}"));
  EXPECT_TRUE(SameIrcName("a\\b~", "A|B^"));
  EXPECT_FALSE(SameIrcName("board", "boards"));
}

TEST(IrcMessage, Ctcp) {
  std::string cmd, rest;
  EXPECT_TRUE(SplitCtcp("\1ACTION waves\1", cmd, rest));
  EXPECT_EQ(cmd, "ACTION");
  EXPECT_EQ(rest, "waves");
  EXPECT_TRUE(SplitCtcp("\1version", cmd, rest));  // no closing \1
  EXPECT_EQ(cmd, "VERSION");
  EXPECT_FALSE(SplitCtcp("plain", cmd, rest));
  EXPECT_EQ(CtcpAction("hugs"), "\1ACTION hugs\1");
}

TEST(IrcLineBuffer, CutsLinesAndBoundsThem) {
  IrcLineBuffer b;
  std::vector<std::string> lines;
  b.Add("one\r\ntw", lines);
  // The "o" completes the "tw" left from the chunk before. A "\r" may also end one chunk with its
  // "\n" opening the next, and the empty line after that yields nothing.
  b.Add("o\nthree\r", lines);
  b.Add("\n\n", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  lines.clear();
  // An overlong line is cut to kMaxLine and its remaining 100 characters are thrown away, so they
  // do not appear as a line of their own.
  b.Add(std::string(IrcLineBuffer::kMaxLine + 100, 'x') + "\nnext\n", lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), IrcLineBuffer::kMaxLine);
  EXPECT_EQ(lines[1], "next");
}

TEST(SendQueue, BurstThenPacedAndBounded) {
  // Room for 5 lines, a burst of 2, then one line per 1000 ms. Of the seven pushed, the last two
  // are refused.
  SendQueue q(5, 2, 1000);
  for (int i = 0; i < 7; ++i) q.Push("line " + std::to_string(i));
  EXPECT_EQ(q.size(), 5u);
  EXPECT_EQ(q.TakeDropped(), 2u);
  std::string line;
  EXPECT_TRUE(q.PopReady(0, line));
  EXPECT_EQ(line, "line 0");
  EXPECT_TRUE(q.PopReady(0, line));
  EXPECT_FALSE(q.PopReady(10, line));  // the burst is spent
  // The result is a point in time, not a span: at 10 the answer is 1000, not 990.
  EXPECT_EQ(q.NextReadyMs(10), 1000);
  EXPECT_FALSE(q.PopReady(999, line));
  EXPECT_TRUE(q.PopReady(1000, line));
  EXPECT_EQ(line, "line 2");
  // Four seconds would earn four lines, but the allowance stops at the burst of 2.
  EXPECT_TRUE(q.PopReady(5000, line));  // a pause refills up to the burst
  EXPECT_TRUE(q.PopReady(5000, line));
  EXPECT_FALSE(q.PopReady(5000, line));  // empty
  EXPECT_EQ(q.NextReadyMs(5000), -1);
}

}  // namespace
}  // namespace gabline
