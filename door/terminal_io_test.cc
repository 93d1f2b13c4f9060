/*
 * Tests key polling, purging, the lost carrier, the Enter prompts and the replay of a saved screen
 * on a test door. The fixture makes a remote ANSI caller; tests feed the channel or the console,
 * call the function and then check the input state, the bytes sent to the caller or the local
 * screen model. Calls that must end the door run inside DoorEnds, which tells whether they did.
 * The replay tests count cursor placements to see how many print calls were made.
 */
#include "door/terminal_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "sys/door_error.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::DoorEnds;
using testing::TestDoor;

class TerminalIoTest : public ::testing::Test {
 protected:
  TerminalIoTest() {
    t.MakeRemoteAnsiCaller();
    t.door.session.DropFileType = kDoor32Sys;
    t.door.session.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    // CheckTimeLimits ends the door when fewer than 2 minutes are left, so the tests start well
    // above that.
    t.door.session.TimeLeftNow = 60;
  }
  TestDoor t;
};

TEST_F(TerminalIoTest, PollKeysTakesOneCallerKeyAndItsCode) {
  t.door.settings.UseFossil = 1;
  t.channel.Type("*A");
  t.console.Press('L');
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.KeyString, "*");  // an ordinary key on standard I/O
  EXPECT_EQ(t.door.input.KeyCode, '*');
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.KeyString, "A");
  // With nothing waiting, ReadCallerKey gives 0: KeyString stays empty, and SetKeyCode still runs
  // and clears the code of the last key.
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.KeyString, "");
  EXPECT_EQ(t.door.input.KeyCode, 0);
  // In a remote call the local keys wait for the line editor.
  EXPECT_EQ(t.console.keys.size(), 1u);
}

// At the command prompt a cursor or function key is no command: its letters
// never arrive, and the key typed after it does.
TEST_F(TerminalIoTest, PollKeysDropsEveryCursorAndFunctionKeyWhole) {
  for (const auto& [name, bytes] : testing::ReadByteFixture("syncterm/keys.txt")) {
    SCOPED_TRACE(name);
    t.channel.Type(bytes);
    PollKeys(t.door);
    EXPECT_EQ(t.door.input.KeyString, "");
    // The first poll drops the leading sequence and stops once "e" is ready, leaving the second
    // copy in the channel; the next poll must drop that one too.
    t.channel.Type(bytes + "e" + bytes);
    PollKeys(t.door);
    EXPECT_EQ(t.door.input.KeyString, "e");
    PollKeys(t.door);
    EXPECT_EQ(t.door.input.KeyString, "");
    EXPECT_TRUE(t.channel.input.empty());
  }
}

TEST_F(TerminalIoTest, PurgeCommForgetsAKeyBegun) {
  t.channel.Type("\x1b[");
  // This poll moves both bytes from the channel into the sequence filter. If PurgeComm emptied
  // only the channel, the "A" below would complete ESC [ A, a cursor key, and be dropped.
  PollKeys(t.door);
  PurgeComm(t.door, 1);
  t.channel.Type("A");
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.KeyString, "A");
}

TEST_F(TerminalIoTest, PollKeysNotesTheKeyAsActivity) {
  // An old time, so that an empty poll that touched it would show.
  t.door.input.LastKeyTime = 100;
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.LastKeyTime, 100);
  t.channel.Type("W");
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.LastKeyTime, t.clock.Now().SecondsSinceMidnight());
}

TEST_F(TerminalIoTest, PollKeysInLocalModeGivesExtendedKeysWholeAndKeepsKeyCode) {
  t.door.session.LocalMode = 1;
  // Only the remote branch of PollKeys calls SetKeyCode, so in local mode this value must survive.
  t.door.input.KeyCode = 1234;
  t.console.PressExtended(72);
  PollKeys(t.door);
  EXPECT_EQ(t.door.input.KeyString, std::string("\0H", 2));
  EXPECT_EQ(t.door.input.KeyCode, 1234);
}

TEST_F(TerminalIoTest, PollKeysEndsTheDoorOnALostCarrierOrHangUp) {
  t.channel.carrier_lost = true;
  EXPECT_TRUE(DoorEnds([&] { PollKeys(t.door); }));

  // A local session has no carrier to lose, so CarrierGone asks the console whether its input has
  // ended.
  TestDoor local;
  local.door.session.LocalMode = 1;
  local.door.session.DropFileType = kDoor32Sys;
  local.console.input_ended = true;  // a scripted local session's input ran out
  EXPECT_TRUE(DoorEnds([&] { PollKeys(local.door); }));
}

TEST_F(TerminalIoTest, SetKeyCodeReadsTwoCharactersLittleEndian) {
  // The second character counts 256 times: "\0H" gives 0 + 256 * 72 = 18432. Two 0xFF bytes give
  // 65535, which is -1 in 16 signed bits. Strings with a NUL need their length given, or they
  // would end at it.
  const struct {
    std::string key;
    int16_t code;
  } cases[] = {{"\r", 13},
               {"A", 65},
               {"", 0},
               {std::string("\0H", 2), 18432},
               {std::string("\0D", 2), 17408},
               {"\xff\xff", -1}};
  for (const auto& c : cases) {
    SetKeyCode(t.door, c.key);
    EXPECT_EQ(t.door.input.KeyCode, c.code);
  }
}

TEST_F(TerminalIoTest, PurgeCommChoosesItsSide) {
  // Only 1 and 2 spare a side; 0 and 3 both stand for any other value, which empties both.
  const struct {
    int16_t which;
    bool caller_kept;
    bool local_kept;
  } cases[] = {{0, false, false}, {3, false, false}, {1, false, true}, {2, true, false}};
  for (const auto& c : cases) {
    t.channel.Type("xy");
    t.console.Press('z');
    PurgeComm(t.door, c.which);
    EXPECT_EQ(!t.channel.input.empty(), c.caller_kept) << c.which;
    EXPECT_EQ(!t.console.keys.empty(), c.local_kept) << c.which;
    // Removes what this case kept, so that the next one starts with both sides empty.
    t.channel.input.clear();
    t.console.keys.clear();
  }
}

TEST_F(TerminalIoTest, CarrierLostShowsTheNoticeLocallyOnly) {
  EXPECT_TRUE(DoorEnds([&] { CarrierLost(t.door); }));
  EXPECT_NE(t.door.local.RowText(10).find("Carrier lost ... Loading Test BBS"), std::string::npos);
  EXPECT_EQ(t.door.local.At(10, 20).attr, 12);
  EXPECT_EQ(t.channel.sent.find("Carrier lost"), std::string::npos);
}

TEST_F(TerminalIoTest, SecondsSinceMidnightWraps) {
  t.clock.Set(LocalTime{2026, 3, 3, 23, 59, 59, 2});
  EXPECT_EQ(SecondsSinceMidnight(t.door), 23 * 3600 + 59 * 60 + 59);
  // One second after 86399 the count is 0, not 86400, which is why the idle calculation adds a day
  // to a negative difference.
  t.clock.Advance(1000);
  EXPECT_EQ(SecondsSinceMidnight(t.door), 0);
}

TEST_F(TerminalIoTest, PressEnterOnRow23ScrollsAndPutsTheCursorBack) {
  // PressEnter moves down a line before it saves the cursor, so column 5 is lost and the place it
  // restores is the one after the scroll.
  t.door.screen.CursorRow = 23;
  t.door.screen.CursorCol = 5;
  t.channel.Type("typed\r");
  PressEnter(t.door);
  EXPECT_NE(t.channel.sent.find("ENTER"), std::string::npos);
  EXPECT_EQ(t.door.screen.CursorRow, 23);
  EXPECT_EQ(t.door.screen.CursorCol, 1);                       // as the scroll left it
  EXPECT_EQ(t.channel.sent.find("typed"), std::string::npos);  // typed blind
  EXPECT_EQ(t.door.input.NoNewlineOnce, 0);
}

TEST_F(TerminalIoTest, PressEnterWithAnsiRestoresTheCursor) {
  // Away from row 23 nothing scrolls before the cursor is saved, so the exact place comes back
  // although the prompt is drawn on row 23.
  t.door.screen.CursorRow = 7;
  t.door.screen.CursorCol = 12;
  t.console.Press('\r');  // the sysop's Enter ends it too
  PressEnter(t.door);
  EXPECT_EQ(t.door.screen.CursorRow, 7);
  EXPECT_EQ(t.door.screen.CursorCol, 12);
}

TEST_F(TerminalIoTest, PressEnterOrExitReturnsOnTheFirstCharacter) {
  t.channel.Type("ex\r");
  PressEnterOrExit(t.door);
  EXPECT_EQ(t.door.input.KeyString, "e");
  // The prompt takes one character and returns by itself, so "x" and the carriage return stay
  // unread. They are cleared below, or the second prompt would take the "x".
  EXPECT_EQ(t.channel.input.size(), 2u);

  t.channel.input.clear();
  t.channel.Type("\r");
  PressEnterOrExit(t.door);
  EXPECT_EQ(t.door.input.KeyString, "");
}

TEST_F(TerminalIoTest, PressEnterWithoutAnsiIsPlain) {
  t.door.session.AnsiOn = 0;
  t.channel.Type("\r");
  PressEnter(t.door);
  EXPECT_NE(t.channel.sent.find(std::string(27, ' ') + " Press (ENTER) to Continue "),
            std::string::npos);
  // Without ANSI the prompt is indented with blanks instead of being placed, and no escape
  // sequence may reach the caller.
  EXPECT_EQ(t.channel.sent.find('\x1b'), std::string::npos);
}

// The number of ColorPrint calls a replay made: each sends one cursor
// placement to an ANSI caller.
size_t Placements(const std::string& sent) {
  // Matches only placements ending in "f"; the move to a new row ends in "H" and is not counted.
  static const std::regex kPlacement("\x1b\\[[0-9]+;[0-9]+f");
  return size_t(std::distance(std::sregex_iterator(sent.begin(), sent.end(), kPlacement),
                              std::sregex_iterator()));
}

ScreenBuffer Filled(char ch, uint8_t attr) {
  ScreenBuffer b;
  // The character is the low byte and the attribute the high one, as ScreenReplay reads them. The
  // cast keeps a negative char from spreading its sign into the attribute.
  b.fill(uint16_t(uint8_t(ch) | attr << 8));
  return b;
}

TEST_F(TerminalIoTest, ScreenReplayOfOneColourCostsOneCallPerRow) {
  ScreenBuffer saved = Filled('A', 0x07);
  // Drops what was sent earlier, so that only the replay is counted.
  t.channel.TakeSent();
  ScreenReplay(t.door, saved);
  EXPECT_EQ(Placements(t.channel.TakeSent()), 23u);
  for (int row : {1, 12, 23}) EXPECT_EQ(t.door.local.RowText(row), std::string(80, 'A'));
}

TEST_F(TerminalIoTest, ScreenReplayColourChangeCostsTheRunAndTheCharacter) {
  ScreenBuffer saved = Filled(' ', 0x07);
  saved[4 * 80 + 9] = uint16_t('R' | 0x0C << 8);  // row 5, column 10 in light red
  t.channel.TakeSent();
  ScreenReplay(t.door, saved);
  // 23 rows; at column 10 the run and the red character; at column 11 the
  // red run (empty) and the grey character.
  EXPECT_EQ(Placements(t.channel.TakeSent()), 27u);
  EXPECT_EQ(t.door.local.At(5, 10).ch, 'R');
  EXPECT_EQ(t.door.local.At(5, 10).attr, 0x0C);
}

TEST_F(TerminalIoTest, ScreenReplayKeepsBlinkAndCharacterZero) {
  ScreenBuffer saved = Filled(' ', 0x07);
  // The replay takes its starting colour without blink, so a blinking first cell already counts as
  // a change of colour and is printed by itself.
  saved[0] = uint16_t(0 | 0x8E << 8);  // character 0, blinking yellow
  ScreenReplay(t.door, saved);
  EXPECT_EQ(t.door.local.At(1, 1).ch, 0);
  EXPECT_EQ(t.door.local.At(1, 1).attr, 0x8E);
  // The length is needed: a bare "\0" would make an empty string, which is found in any text.
  EXPECT_NE(t.channel.sent.find(std::string("\0", 1)), std::string::npos);
}

// Every replayed row fills column 80, and the next row is placed, never
// left to the terminal's wrap; a plain-text caller's rows stop at column 79.
TEST_F(TerminalIoTest, ScreenReplayNeverRunsPastColumn80) {
  ScreenBuffer saved = Filled('A', 0x07);
  t.channel.TakeSent();
  ScreenReplay(t.door, saved);
  const std::string ansi = t.channel.TakeSent();
  EXPECT_NE(ansi.find(std::string(80, 'A') + "\x1b[0m\x1b[2;1H"), std::string::npos);
  EXPECT_EQ(ansi.find(std::string(80, 'A') + "\x1b[0m\r\n"), std::string::npos);

  // The replay now stops at column 79 for the caller; the sysop's column 80 comes from the copy of
  // the saved rows made at the end.
  t.door.session.AnsiOn = 0;
  ScreenReplay(t.door, saved);
  const std::string plain = t.channel.TakeSent();
  EXPECT_EQ(plain.find(std::string(80, 'A')), std::string::npos);
  EXPECT_NE(plain.find("\r\n" + std::string(79, 'A') + "\r\n"), std::string::npos);
  EXPECT_EQ(t.door.local.RowText(5), std::string(80, 'A'));  // the sysop sees it all
}

TEST_F(TerminalIoTest, ScreenReplayLeavesTheStatusRowsAlone) {
  // The saved screen has an "A" in rows 24 and 25 too, so copying more than the first 23 * 80 =
  // 1840 cells would show here.
  ScreenBuffer saved = Filled('A', 0x07);
  ScreenReplay(t.door, saved);
  // Row 24 holds the status line (the node number first), not the saved row.
  EXPECT_EQ(t.door.local.At(24, 1).ch, '5');
  EXPECT_EQ(t.door.local.At(25, 1).ch, 'G');
}

}  // namespace
}  // namespace gabline
