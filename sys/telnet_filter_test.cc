/*
 * Feeds fresh TelnetFilter objects hand-built wire bytes and compares the strings they append to.
 * The first three tests cover what is taken out of input, commands cut apart by read boundaries,
 * and 0xFF in output. The last two check option answers and are built only with
 * GABLINE_HAVE_LIBTELNET; one of them plays the filter's replies back through a simulated client.
 */
#include "sys/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace gabline {
namespace {

using namespace std::string_literals;

constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb', SB = '\xfa',
               SE = '\xf0', NOP = '\xf1';
constexpr char ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string Cmd(char verb, char option) { return {IAC, verb, option}; }

TEST(TelnetFilterTest, CommandsAndSubnegotiationsAreNoInput) {
  TelnetFilter t;
  std::string data, reply;
  // The s suffix keeps the zero bytes of the window size (0 80, 0 24); as a plain C string the
  // literal would end at its first byte.
  const std::string wire =
      "a"s + IAC + NOP + "b" + IAC + SB + NAWS + "\0\x50\0\x18"s + IAC + SE + "c" + IAC + IAC + "d";
  t.Input(wire, data, reply);
  // The literal is split because d is a hex digit and would be read as part of the \xff escape.
  EXPECT_EQ(data,
            "abc\xff"
            "d");
  EXPECT_EQ(reply, "");
}

TEST(TelnetFilterTest, SplitCommandsAndEscapesAcrossReads) {
  TelnetFilter t;
  std::string data, reply;
  // The reads end inside an IAC pair, right after SB, and between IAC and SE, so state must
  // survive each call.
  t.Input(std::string(1, IAC), data, reply);
  t.Input(std::string(1, IAC) + "x" + IAC + SB, data, reply);
  t.Input(std::string(1, TTYPE) + "\0xterm"s + IAC, data, reply);
  t.Input(std::string(1, SE) + "y", data, reply);
  EXPECT_EQ(data, "\xffxy");
}

TEST(TelnetFilterTest, OutputDoublesIac) {
  TelnetFilter t;
  std::string wire;
  t.Output(
      "a\xff"
      "b\xff\xff",
      wire);
  EXPECT_EQ(wire,
            "a\xff\xff"
            "b\xff\xff\xff\xff");
}

#ifdef GABLINE_HAVE_LIBTELNET
TEST(TelnetFilterTest, AnswersEachRequestOnce) {
  TelnetFilter t;
  std::string data, reply;
  t.Input(Cmd(DO, ECHO_) + Cmd(DO, SGA) + Cmd(WILL, NAWS) + Cmd(DO, TTYPE), data, reply);
  EXPECT_EQ(data, "");
  EXPECT_EQ(reply, Cmd(WILL, ECHO_) + Cmd(WILL, SGA) + Cmd(DONT, NAWS) + Cmd(WONT, TTYPE));
  // The same requests again change nothing and are not answered again.
  reply.clear();
  t.Input(Cmd(DO, ECHO_) + Cmd(DO, SGA) + Cmd(WONT, NAWS) + Cmd(DONT, TTYPE), data, reply);
  EXPECT_EQ(reply, "");
}

// A careless client acknowledges every command it receives. Two ends that
// both did that would negotiate forever; the door's answers die out.
std::string CarelessClientAnswers(const std::string& wire) {
  std::string out;
  // Only whole three-byte commands count; the skip below plus ++i lands on the next one.
  for (size_t i = 0; i + 2 < wire.size(); ++i) {
    if (wire[i] != IAC) continue;
    const char verb = wire[i + 1], opt = wire[i + 2];
    if (verb == WILL)
      out += Cmd(DO, opt);
    else if (verb == WONT)
      out += Cmd(DONT, opt);
    else if (verb == DO)
      out += Cmd(WILL, opt);
    else if (verb == DONT)
      out += Cmd(WONT, opt);
    i += 2;
  }
  return out;
}

TEST(TelnetFilterTest, NoNegotiationLoop) {
  TelnetFilter t;
  std::string data;
  std::string to_door =
      Cmd(WILL, TTYPE) + Cmd(WILL, NAWS) + Cmd(DO, ECHO_) + Cmd(DO, SGA) + Cmd(WILL, SGA);
  int rounds = 0;
  // The cap turns an endless negotiation into a failed check instead of a hung test.
  while (!to_door.empty() && rounds < 10) {
    std::string reply;
    t.Input(to_door, data, reply);
    to_door = CarelessClientAnswers(reply);
    ++rounds;
  }
  EXPECT_TRUE(to_door.empty());
  EXPECT_LE(rounds, 3);
  EXPECT_EQ(data, "");
}
#endif

}  // namespace
}  // namespace gabline
