#include "sys/stdio_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "sys/channel_test_support.h"
#include "sys/tty_mode.h"
#include "tests/support/byte_fixtures.h"

namespace gabline {
namespace {

using namespace std::string_literals;
using testing_support::KeysFor;
using testing_support::Pty;
using testing_support::ReadFor;
using testing_support::WriteAll;

// Puts the slave in the mode a BBS hands a door: cooked, echo on, CR to LF,
// signals and kernel XON/XOFF live.
termios MakeCooked(int fd) {
  termios t;
  tcgetattr(fd, &t);
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  tcsetattr(fd, TCSANOW, &t);
  // Return the settings as the driver reports them, so that later comparisons do not trip over
  // flags it did not take.
  tcgetattr(fd, &t);
  return t;
}

// Compares fields one by one, since a memcmp of the structs would also compare the control
// characters and any padding.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && cfgetospeed(&a) == cfgetospeed(&b);
}

// Passes fossil 1 and returns the driver answer. ComOpen itself returns 0 even for unusable
// descriptors, so the answer alone tells whether the line opened.
int Open(CallerChannel& ch) {
  int status = 0;
  EXPECT_EQ(ch.ComOpen(0, status, 0, 0, 0, 3, 1), 0);
  return status;
}

TEST(StdioChannelTest, CookedTerminalBecomesRawAndIsRestored) {
  Pty pty;
  const termios found = MakeCooked(pty.slave);
  StdioChannel ch({}, pty.slave, pty.slave);
  EXPECT_EQ(Open(ch), 6484);

  termios now;
  tcgetattr(pty.slave, &now);
  EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(now.c_iflag & (ICRNL | IXON));
  EXPECT_FALSE(now.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&found));  // speed as found

  // A key is seen once (no echo), CR stays CR, Ctrl-C is a key.
  WriteAll(pty.master, "x\r\x03");
  EXPECT_EQ(KeysFor(ch), "x\r\x03");
  // Anything read here would be the terminal echoing the caller's keys.
  EXPECT_EQ(ReadFor(pty.master, 100), "");

  ch.ComClose();
  tcgetattr(pty.slave, &now);
  EXPECT_TRUE(SameSettings(now, found));
}

TEST(StdioChannelTest, RestoreAllPutsBackWithoutClose) {
  Pty pty;
  const termios found = MakeCooked(pty.slave);
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  // Stands in for an exit that puts terminals back without going through ComClose.
  RestoreAllTtyModes();
  termios now;
  tcgetattr(pty.slave, &now);
  EXPECT_TRUE(SameSettings(now, found));
  // The close afterwards does not put anything back a second time.
  termios changed = now;
  // Echo was on in the settings found, so a second restore would switch it back on and show up
  // below.
  changed.c_lflag &= ~ECHO;
  tcsetattr(pty.slave, TCSANOW, &changed);
  ch.ComClose();
  tcgetattr(pty.slave, &now);
  EXPECT_FALSE(now.c_lflag & ECHO);
}

TEST(StdioChannelTest, EnterFoldedAcrossReads) {
  Pty pty;
  MakeCooked(pty.slave);
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  WriteAll(pty.master, "a\r");
  EXPECT_EQ(KeysFor(ch), "a\r");
  // The first LF completes the CR of the earlier read and is dropped, CR NUL becomes one CR, and
  // the LF after "c" follows no CR, so it stays a key.
  WriteAll(pty.master, "\nb\r\0c\nd"s);
  EXPECT_EQ(KeysFor(ch), "b\rc\nd");
}

TEST(StdioChannelTest, AKeyTheWaitSawIsLookedForAtOnceAndOtherwiseByALaterLook) {
  Pty pty;
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  EXPECT_EQ(ch.ComCharWaiting(), 0);  // an empty look
  WriteAll(pty.master, "a");
  // The door's wait saw the descriptor ready: the next question looks at
  // the line, however soon after the empty look it comes.
  pollfd p{pty.slave, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  ch.NoteInputReady();
  EXPECT_EQ(ch.ComCharWaiting(), 1);
  EXPECT_EQ(ch.ComReadChar(), 'a');
  // Without the wait's word, a key is still found by a look a moment later.
  EXPECT_EQ(ch.ComCharWaiting(), 0);
  WriteAll(pty.master, "b");
  EXPECT_EQ(KeysFor(ch), "b");
}

TEST(StdioChannelTest, XoffHoldsOutputUntilXon) {
  Pty pty;
  MakeCooked(pty.slave);
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  WriteAll(pty.master,
           "a\x13"
           "b");
  EXPECT_EQ(KeysFor(ch), "ab");
  EXPECT_TRUE(ch.OutputHeld());

  ch.ComQueueString("hello");
  EXPECT_EQ(ReadFor(pty.master, 150), "");

  // ComSendString waits, asking the door between slices; the door may stop it.
  int asked = 0;
  // The callback returns true twice and false the third time, which ends the wait with asked at 3.
  // The unsent text stays queued: 5 bytes of "hello" and 6 of " world" make 11.
  ch.SetHoldWait([&] { return ++asked < 3; });
  ch.ComSendString(" world");
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ReadFor(pty.master, 100), "");
  EXPECT_EQ(ch.QueuedBytes(), 11u);

  WriteAll(pty.master, "c\x11");
  // Reading the keys also takes in the XON, and the queued text goes out with no further send.
  EXPECT_EQ(KeysFor(ch), "c");
  EXPECT_FALSE(ch.OutputHeld());
  EXPECT_EQ(ReadFor(pty.master), "hello world");
}

TEST(StdioChannelTest, SendWaitsForXonThatArrivesDuringTheWait) {
  Pty pty;
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  WriteAll(pty.master, "\x13");
  KeysFor(ch, 50);
  // The XON is written from inside the wait, so the send finishes only if the channel keeps
  // reading input while held.
  ch.SetHoldWait([&] {
    WriteAll(pty.master, "\x11");
    return true;
  });
  ch.ComSendString("after");
  EXPECT_EQ(ch.QueuedBytes(), 0u);
  EXPECT_EQ(ReadFor(pty.master), "after");
}

TEST(StdioChannelTest, HeldOutputIsDroppedOnClose) {
  Pty pty;
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  WriteAll(pty.master, "\x13");
  // Lets the channel take in the XOFF before anything is queued; otherwise the text could go out
  // at once.
  KeysFor(ch, 50);
  ch.ComQueueString("never");
  // The hold is still in force, so closing gives the text up instead of sending it against the
  // caller's XOFF.
  ch.ComClose();
  EXPECT_EQ(ReadFor(pty.master, 100), "");
}

TEST(StdioChannelTest, OutputSentOnClose) {
  Pty pty;
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  ch.ComSendString("Goodbye\r\n");
  ch.ComClose();
  EXPECT_EQ(ReadFor(pty.master), "Goodbye\r\n");
}

TEST(StdioChannelTest, ClosedMasterIsLostCarrier) {
  Pty pty;
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  EXPECT_EQ(ch.ComCarrierLost(), 0);
  pty.CloseMaster();
  EXPECT_EQ(ch.ComCarrierLost(), 1);
  ch.ComSendString("gone");  // returns at once
}

struct Pipes {
  int in[2];
  int out[2];
  Pipes() {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
  }
  ~Pipes() {
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) close(fd);
  }
  // Takes the descriptor by reference and sets it to -1, so the destructor skips it.
  static void Close(int& fd) {
    close(fd);
    fd = -1;
  }
};

TEST(StdioChannelTest, PipesCarryKeysAndFlowControl) {
  Pipes p;
  StdioChannel ch({}, p.in[0], p.out[1]);
  EXPECT_EQ(Open(ch), 6484);
  WriteAll(p.in[1],
           "\x13"
           "q\r\n");
  EXPECT_EQ(KeysFor(ch), "q\r");
  ch.ComQueueString("held");
  EXPECT_EQ(ReadFor(p.out[0], 100), "");
  WriteAll(p.in[1], "\x11");
  KeysFor(ch, 50);
  EXPECT_EQ(ReadFor(p.out[0]), "held");
}

TEST(StdioChannelTest, EndOfInputIsLostCarrier) {
  Pipes p;
  StdioChannel ch({}, p.in[0], p.out[1]);
  Open(ch);
  WriteAll(p.in[1], "z");
  Pipes::Close(p.in[1]);
  // A byte sent before the end of input is still delivered as a key; the hang-up does not discard
  // it.
  EXPECT_EQ(KeysFor(ch), "z");
  EXPECT_EQ(ch.ComCarrierLost(), 1);
}

TEST(StdioChannelTest, FailedWriteIsLostCarrier) {
  Pipes p;
  StdioChannel ch({}, p.in[0], p.out[1]);
  Open(ch);
  // With no reader left the write fails. ComOpen has set SIGPIPE to be ignored where it had its
  // default action, which would end the test process.
  Pipes::Close(p.out[0]);
  ch.ComSendString("nobody reads this");  // EPIPE, not a signal
  EXPECT_EQ(ch.ComCarrierLost(), 1);
}

TEST(StdioChannelTest, DriverAnswerOnlyForUsableDescriptors) {
  Pipes p;
  {
    StdioChannel wrong_way({}, p.in[1], p.out[0]);  // input open only for writing
    EXPECT_NE(Open(wrong_way), 6484);
    // A line that never opened reports no input and no lost carrier, so the refusal shows only in
    // the driver answer.
    EXPECT_EQ(wrong_way.ComCharWaiting(), 0);
    EXPECT_EQ(wrong_way.ComCarrierLost(), 0);
  }
  StdioChannel closed({}, 900, 901);
  EXPECT_NE(Open(closed), 6484);
  EXPECT_FALSE(closed.CanReopen());
}

TEST(StdioChannelTest, Utf8OutputAndUtf8InputToCp437) {
  Pty pty;
  StdioChannel ch({.utf8 = true}, pty.slave, pty.slave);
  Open(ch);
  // The three CP437 box characters become UTF-8, while the escape sequence and CR LF pass
  // unchanged.
  ch.ComSendString("\xda\xc4\xbf\x1b[0m\r\n");
  EXPECT_EQ(ReadFor(pty.master), "\u250c\u2500\u2510\x1b[0m\r\n");
  WriteAll(pty.master,
           "ca\xc3\xa9"
           "f\xe2\x82\xac!");
  // é has a CP437 glyph (130), the euro sign none.
  EXPECT_EQ(KeysFor(ch),
            "ca\x82"
            "f!");
}

// A CP437 terminal's typing, one byte per write, and the box pairs that look
// like UTF-8 as the first keys of a visit: each arrives as typed.
TEST(StdioChannelTest, Cp437KeysArriveAsTypedOneBytePerWrite) {
  for (const char* name : {"cp437-line", "cp437-double", "cp437-single"}) {
    SCOPED_TRACE(name);
    const std::string typed = testing::FixtureBytes("syncterm/typed.txt", name);
    Pty pty;
    StdioChannel ch({}, pty.slave, pty.slave);
    Open(ch);
    std::string keys;
    for (char c : typed) {
      WriteAll(pty.master, std::string(1, c));
      keys += KeysFor(ch, 20);
    }
    WriteAll(pty.master, "\r");
    keys += KeysFor(ch);
    EXPECT_EQ(keys, typed + "\r");
  }
}

TEST(StdioChannelTest, PurgeDiscardsWhatArrived) {
  Pty pty;
  StdioChannel ch({}, pty.slave, pty.slave);
  Open(ch);
  WriteAll(pty.master, "junk\r");
  usleep(50 * 1000);  // let it arrive
  // Purging drops the bytes but must remember that the last one was a CR, or the LF that follows
  // would arrive as a key.
  ch.ComPurge();
  WriteAll(pty.master, "\nok");  // the LF of that Enter still folds away
  EXPECT_EQ(KeysFor(ch), "ok");
}

}  // namespace
}  // namespace gabline
