/*
 * Checks serial channels against pseudo-terminals: the test plays the caller on the master side
 * while the channel opens the slave as its COM device. ComEnv points a port number at that device
 * through the environment, so it has to outlive the opens that use it. Other tests cover an
 * inherited descriptor, devices that are refused and the class the factory makes.
 */
#include "sys/serial_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "sys/channel_factory.h"
#include "sys/channel_test_support.h"
#include "sys/socket_channel.h"
#include "sys/stdio_channel.h"

namespace gabline {
namespace {

using testing_support::KeysFor;
using testing_support::Pty;
using testing_support::ReadFor;
using testing_support::WriteAll;

// Sets GABLINE_COM<n> for one test.
struct ComEnv {
  std::string name;
  ComEnv(int port, const std::string& device) : name("GABLINE_COM" + std::to_string(port)) {
    setenv(name.c_str(), device.c_str(), 1);
  }
  ~ComEnv() { unsetenv(name.c_str()); }
};

TEST(SerialDevicePathTest, EnvironmentOrTtyS) {
  unsetenv("GABLINE_COM2");
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(0), "");
  ComEnv env(3, "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(3), "/dev/ttyUSB0");
  ComEnv empty(4, "");
  EXPECT_EQ(SerialDevicePath(4), "/dev/ttyS3");
}

TEST(SerialChannelTest, DeviceThatCannotBeOpenedIsDeviceUnavailable) {
  // The first path fails to open; /dev/null opens but is no terminal, so raw mode fails. Both end
  // in 68.
  for (const char* device : {"/nonexistent/ttyS9", "/dev/null"}) {
    ComEnv env(9, device);
    SerialChannel ch;
    int irq = 0;
    EXPECT_EQ(ch.ComOpen(9, irq, 0, 0, 0, 3, 0), 68) << device;
    EXPECT_EQ(ch.ComCarrierLost(), 0);
    ch.ComPurge();  // harmless when not open
    EXPECT_EQ(ch.ComReadChar(), 0);
  }
  SerialChannel no_port;
  int irq = 0;
  EXPECT_EQ(no_port.ComOpen(0, irq, 0, 0, 0, 3, 0), 68);
}

TEST(SerialChannelTest, OpensRawNeverHangsUpAndRestores) {
  Pty pty;
  termios found;
  tcgetattr(pty.slave, &found);
  // Turned on here so that the checks for off and for restored have something to show.
  found.c_cflag |= HUPCL;
  found.c_lflag |= ECHO | ICANON;
  tcsetattr(pty.slave, TCSANOW, &found);
  tcgetattr(pty.slave, &found);

  ComEnv env(5, pty.slave_path);
  SerialChannel ch;
  int irq = 4;
  ASSERT_EQ(ch.ComOpen(5, irq, 0, 0, 0, 3, 0), 0);
  EXPECT_EQ(irq, 4);  // the IRQ is left alone
  EXPECT_TRUE(ch.CanReopen());

  termios now;
  tcgetattr(pty.slave, &now);
  EXPECT_FALSE(now.c_lflag & (ECHO | ICANON));
  EXPECT_FALSE(now.c_cflag & HUPCL);

  // CR LF arrives as one Enter, and the closing XOFF is taken as flow control: it holds output and
  // is no key.
  WriteAll(pty.master, "k\x82\r\n\x13");  // a CP437 caller's é
  EXPECT_EQ(KeysFor(ch), "k\x82\r");
  EXPECT_TRUE(ch.OutputHeld());
  WriteAll(pty.master, "\x11");
  // No key read comes between the XON and this send, so the send has to take the XON in for the
  // text to get through.
  ch.ComSendString("out");
  EXPECT_EQ(ReadFor(pty.master), "out");

  ch.ComClose();
  tcgetattr(pty.slave, &now);
  EXPECT_FALSE(now.c_cflag & HUPCL);  // the last close must not hang up
  EXPECT_EQ(now.c_lflag, found.c_lflag);
  EXPECT_EQ(now.c_iflag, found.c_iflag);

  // The idle refresh closes and opens it again.
  ASSERT_EQ(ch.ComOpen(5, irq, 0, 0, 0, 3, 0), 0);
  WriteAll(pty.master, "again");
  EXPECT_EQ(KeysFor(ch), "again");
  pty.CloseMaster();
  EXPECT_EQ(ch.ComCarrierLost(), 1);
}

TEST(SerialChannelTest, InheritedLineStaysOpenAndCannotReopen) {
  Pty pty;
  SerialChannel ch(pty.slave, {});
  int status = 0;
  ASSERT_EQ(ch.ComOpen(1, status, 0, 0, 0, 3, 1), 0);
  EXPECT_EQ(status, 6484);
  EXPECT_FALSE(ch.CanReopen());
  ch.ComClose();
  // F_GETFD fails with -1 on a closed descriptor, so this shows that ComClose left the inherited
  // one open.
  EXPECT_NE(fcntl(pty.slave, F_GETFD), -1);

  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // A pipe is open but no terminal. The status still holds 6484 from above, so the 0 below is set
  // by this call.
  SerialChannel not_tty(p[0], {});
  EXPECT_EQ(not_tty.ComOpen(1, status, 0, 0, 0, 3, 1), 68);
  EXPECT_EQ(status, 0);
  close(p[0]);
  close(p[1]);
}

// Only the class is checked; no line is opened.
TEST(ChannelFactoryTest, MakesTheChosenBackEnd) {
  EXPECT_NE(dynamic_cast<NullChannel*>(MakeChannel({}).get()), nullptr);
  EXPECT_NE(dynamic_cast<StdioChannel*>(MakeChannel({.kind = ChannelKind::kStdio}).get()), nullptr);
  EXPECT_NE(dynamic_cast<SerialChannel*>(MakeChannel({.kind = ChannelKind::kSerialPort}).get()),
            nullptr);
  EXPECT_NE(
      dynamic_cast<SocketChannel*>(MakeChannel({.kind = ChannelKind::kSocket, .fd = 1000}).get()),
      nullptr);
}

}  // namespace
}  // namespace gabline
