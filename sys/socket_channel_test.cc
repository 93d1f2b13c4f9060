#include "sys/socket_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "sys/channel_test_support.h"
#include "tests/support/byte_fixtures.h"

namespace gabline {
namespace {

using namespace std::string_literals;
using testing_support::KeysFor;
using testing_support::ReadFor;
using testing_support::WriteAll;

struct SocketPair {
  int door = -1;
  int caller = -1;
  SocketPair() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    door = sv[0];
    caller = sv[1];
  }
  ~SocketPair() {
    if (caller >= 0) close(caller);
  }
};

int Open(CallerChannel& ch) {
  int status = 0;
  ch.ComOpen(0, status, 0, 0, 0, 3, 1);
  return status;
}

TEST(SocketChannelTest, TelnetNegotiationAndEscapesArriveAsNothingAndTextAsText) {
  SocketPair sp;
  SocketChannel ch(sp.door, {.telnet = true});
  EXPECT_EQ(Open(ch), 6484);
  // WILL TTYPE, a key, an "é" in UTF-8 (CP437 130: a UTF-8 caller), IAC
  // IAC (the data byte 255, no UTF-8 from this caller: dropped), Enter as CR
  // NUL, a key.
  WriteAll(sp.caller,
           "\xff\xfb\x18"
           "a\xc3\xa9\xff\xff\r\0b"s);
  EXPECT_EQ(KeysFor(ch), "a\x82\rb");
  EXPECT_EQ(ReadFor(sp.caller, 100), "\xff\xfe\x18");  // DONT TTYPE, once
  ch.ComSendString("x\xffy");
  EXPECT_EQ(ReadFor(sp.caller), "x\xff\xffy");
}

TEST(SocketChannelTest, RawSocketPassesBytesUntouched) {
  SocketPair sp;
  SocketChannel ch(sp.door);
  Open(ch);
  // IAC WILL ECHO is no telnet here: 255 is no UTF-8, so this is a CP437
  // caller and the bytes are their characters; the 1 stays a key.
  WriteAll(sp.caller, "\xff\xfb\x01\r\n");
  EXPECT_EQ(KeysFor(ch), "\xff\xfb\x01\r");
  ch.ComSendString("\xff");
  EXPECT_EQ(ReadFor(sp.caller), "\xff");
}

// What SyncTERM sends for "café crème £ 5 ╔═╗" arrives as typed, on a telnet
// connection (where a CP437 255 comes doubled as IAC IAC) and a raw one.
TEST(SocketChannelTest, Cp437KeysArriveAsTypedInTelnetAndRawMode) {
  const std::string line = testing::FixtureBytes("syncterm/typed.txt", "cp437-line");
  for (bool telnet : {true, false}) {
    SCOPED_TRACE(telnet ? "telnet" : "raw");
    SocketPair sp;
    SocketChannel ch(sp.door, {.telnet = telnet});
    Open(ch);
    WriteAll(sp.caller, line + (telnet ? "\xff\xff\r\0"s : "\xff\r"s));
    EXPECT_EQ(KeysFor(ch), line + "\xff\r");
  }
}

TEST(SocketChannelTest, XoffHoldsOutput) {
  SocketPair sp;
  SocketChannel ch(sp.door, {.telnet = true});
  Open(ch);
  WriteAll(sp.caller, "\x13");
  EXPECT_EQ(KeysFor(ch, 50), "");
  ch.SetHoldWait([] { return false; });
  ch.ComSendString("later");
  EXPECT_TRUE(ch.OutputHeld());
  EXPECT_EQ(ReadFor(sp.caller, 100), "");
  WriteAll(sp.caller, "\x11");
  EXPECT_EQ(KeysFor(ch, 50), "");
  EXPECT_EQ(ReadFor(sp.caller), "later");
}

TEST(SocketChannelTest, PeerClosedIsLostCarrier) {
  SocketPair sp;
  SocketChannel ch(sp.door);
  Open(ch);
  close(sp.caller);
  sp.caller = -1;
  EXPECT_EQ(ch.ComCarrierLost(), 1);
}

TEST(SocketChannelTest, SendToResetPeerIsLostCarrier) {
  SocketPair sp;
  SocketChannel ch(sp.door);
  Open(ch);
  close(sp.caller);
  sp.caller = -1;
  ch.ComSendString("into the void");  // EPIPE without a signal
  EXPECT_EQ(ch.ComCarrierLost(), 1);
}

TEST(SocketChannelTest, CloseClosesOurCopyOnlyAndNeverShutsDown) {
  SocketPair sp;
  const int bbs_copy = dup(sp.door);
  SocketChannel ch(sp.door);
  Open(ch);
  EXPECT_FALSE(ch.CanReopen());
  ch.ComClose();
  EXPECT_EQ(fcntl(sp.door, F_GETFD), -1);  // our descriptor is gone
  // The connection still works through the BBS's copy, both ways.
  WriteAll(bbs_copy, "still here");
  EXPECT_EQ(ReadFor(sp.caller), "still here");
  WriteAll(sp.caller, "hi");
  EXPECT_EQ(ReadFor(bbs_copy), "hi");
  int status = 0;
  EXPECT_NE(ch.ComOpen(0, status, 0, 0, 0, 3, 1), 0);  // closed for good
  EXPECT_EQ(status, 0);
  close(bbs_copy);
}

TEST(SocketChannelTest, NotASocketIsRefused) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  SocketChannel ch(p[0]);
  int status = 0;
  EXPECT_EQ(ch.ComOpen(0, status, 0, 0, 0, 3, 1), 68);
  EXPECT_EQ(status, 0);
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace gabline
