/*
 * Drives the sysop's chat and shell through a real LineEdit, with both ends' keys scheduled on the
 * fake clock. Each test lays down its whole script and then calls Edit once: the function key
 * interrupts that edit, the chat or shell runs nested inside it, and the edit resumes afterwards.
 * A script therefore needs an Enter for the prompt that follows the interruption and a last Enter
 * to finish the line itself. The checks look at the text sent, the restored line and screen, and
 * the minutes credited.
 */
#include "door/sysop_chat.h"

#include <gtest/gtest.h>

#include "door/line_edit.h"
#include "door/scripted_keys_test_support.h"
#include "sys/door_error.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::ScriptedChannel;
using testing::ScriptedConsole;
using testing::TestDoor;

constexpr int kF5 = 63;
constexpr int kF10 = 68;

// The braces build a two-character string, NUL and then the scan code; made from a C string it
// would end at the NUL and be empty.
std::string Extended(int scan) { return std::string{'\0', char(scan)}; }

class SysopChatTest : public ::testing::Test {
 protected:
  // Both doubles keep a reference to the door's clock, so they must stay declared after the
  // TestDoor that owns it.
  SysopChatTest() : keys(t.clock), line(t.clock) {
    t.MakeRemoteAnsiCaller();
    t.door.io.console = &keys;
    t.door.io.channel = &line;
    SessionRecord& s = t.door.session;
    s.DropFileType = kDoor32Sys;
    s.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeftNow = 60;
  }
  void Edit() { LineEdit(t.door, {.maxLen = 70, .autoReturn = 1, .promptFore = 11, .echo = 1}); }
  TestDoor t;
  ScriptedConsole keys;
  ScriptedChannel line;
};

TEST_F(SysopChatTest, ChatFrom2358To0003GivesBackFiveMinutes) {
  t.clock.Set(LocalTime{2026, 3, 3, 23, 58, 0, 2});
  t.door.session.DoorStartMinute = 23 * 60 + 50;
  t.door.session.LogonMinute = 23 * 60 + 40;
  line.At(0, "hi");
  keys.At(1000, Extended(kF10));
  line.At(3000, "hello sysop\r");  // the caller types in the chat
  keys.At(4000, "Y");
  keys.At(4100, "o");
  keys.At(4200, "\r");
  keys.At(300 * 1000, "\x1b");  // 00:03:00
  keys.At(302 * 1000, "\r");    // the Enter prompt after the chat
  line.At(304 * 1000, "!\r");   // the interrupted line goes on
  Edit();
  // Minutes are taken from the time of day: 00:03 is 3 and 23:58 is 1438, which gives -1435, and
  // adding 1440 makes 5. The adjustment goes down by that much.
  EXPECT_EQ(t.door.session.TimeAdjust, -5);
  EXPECT_EQ(t.door.input.ChatWithSysop, 0);
  EXPECT_EQ(t.door.input.KeyString, "hi!");
  const std::string& sent = line.sent;
  EXPECT_NE(sent.find("Sysop CHAT active at 23:58"), std::string::npos);
  EXPECT_NE(sent.find("Sysop CHAT ended at 00:03"), std::string::npos);
}

TEST_F(SysopChatTest, BothEndsTypeIntoTheChat) {
  keys.At(1000, Extended(kF10));
  line.At(2000, "hello sysop\r");
  keys.At(3000, "Y");
  keys.At(3100, "o");
  keys.At(3200, "\r");
  keys.At(4000, "\x1b");
  keys.At(5000, "\r");
  // This Enter comes after the prompt is answered, so it ends the interrupted edit and lets Edit
  // return.
  line.At(6000, "\r");
  Edit();
  // Each typed character went to the caller in the chat's echo colour (10).
  EXPECT_NE(line.sent.find("\x1b[1;32;40mY"), std::string::npos);
  EXPECT_NE(line.sent.find("\x1b[1;32;40mh"), std::string::npos);
  EXPECT_NE(line.sent.find("\x1b[3;1f"), std::string::npos);  // the chat starts on row 3
}

// The caller's Left in the chat is no Backspace and no text.
TEST_F(SysopChatTest, CallersCursorKeysAreDroppedInTheChat) {
  keys.At(1000, Extended(kF10));
  line.At(2000, "ab\x1b[D\x1b[Dc\r");
  keys.At(4000, "\x1b");
  keys.At(5000, "\r");
  line.At(6000, "\r");
  Edit();
  const std::string echo = "\x1b[1;32;40m";  // the chat's echo colour
  // The "c" shows that typing still works after the two sequences; the next checks show that
  // neither their bracket was echoed nor a character erased.
  EXPECT_NE(line.sent.find(echo + "c"), std::string::npos);
  EXPECT_EQ(line.sent.find(echo + "["), std::string::npos);
  EXPECT_EQ(line.sent.find("\b \b"), std::string::npos);
}

TEST_F(SysopChatTest, ChatIsShownLocallyAndTheDisplaySwitchComesBack) {
  // The chat switches the local display on for its own duration and must put back this 0, not
  // leave it on.
  t.door.session.LocalScreenOn = 0;
  line.At(0, "x");
  keys.At(1000, Extended(kF10));
  keys.At(2000, "\x1b");
  keys.At(3000, "\r");
  line.At(4000, "\r");
  Edit();
  EXPECT_EQ(t.door.session.LocalScreenOn, 0);
  EXPECT_EQ(t.door.input.KeyString, "x");
}

TEST_F(SysopChatTest, CallerEscDoesNotEndTheChatAndF10InsideItIsIgnored) {
  keys.At(1000, Extended(kF10));
  line.At(2000, "\x1b");
  keys.At(3000, Extended(kF10));  // already chatting: nothing
  keys.At(60 * 1000, "\x1b");
  keys.At(61 * 1000, "\r");
  line.At(62 * 1000, "\r");
  Edit();
  // The chat lasts 59 seconds, but the count is the difference between two minutes of the day, so
  // crossing one minute boundary counts as a full minute.
  EXPECT_EQ(t.door.session.TimeAdjust, -1);  // one minute of chat given back
  EXPECT_EQ(t.door.input.ChatWithSysop, 0);
}

TEST_F(SysopChatTest, ScreenBeforeTheChatIsReplayedAfterIt) {
  t.door.local.GotoXY(4, 1);
  // The chat clears the screen, so this text can be on row 4 afterwards only if the saved screen
  // was replayed.
  t.door.local.Write("before the chat");
  t.door.screen.CursorRow = 6;
  t.door.screen.CursorCol = 3;
  keys.At(1000, Extended(kF10));
  keys.At(2000, "\x1b");
  keys.At(3000, "\r");
  line.At(4000, "ok\r");
  Edit();
  EXPECT_EQ(t.door.local.RowText(4).substr(0, 15), "before the chat");
  EXPECT_EQ(t.door.input.KeyString, "ok");
}

TEST_F(SysopChatTest, ShellTellsTheCallerAndComesBack) {
  line.At(0, "ab");
  keys.At(1000, Extended(kF5));
  keys.At(2000, "\r");  // the Enter prompt after the shell
  line.At(3000, "c\r");
  Edit();
  EXPECT_EQ(keys.shell_count, 1);
  // The "ab" typed before the shell is put back into the line, and the "c" is added to it.
  EXPECT_EQ(t.door.input.KeyString, "abc");
  EXPECT_NE(line.sent.find("Sysop has exited to DOS ..."), std::string::npos);
  EXPECT_NE(line.sent.find("I'm back. Thanks for waiting!"), std::string::npos);
  EXPECT_EQ(t.door.session.TimeAdjust, 0);  // the shell's time is charged
}

}  // namespace
}  // namespace gabline
