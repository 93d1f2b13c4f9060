#include "door/line_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/scripted_keys_test_support.h"
#include "sys/door_error.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::DoorEnds;
using testing::ScriptedChannel;
using testing::ScriptedConsole;
using testing::TestDoor;

// Counts matches that do not overlap, since the search resumes after the whole needle. The needle
// must not be empty, or the position would not advance.
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

class LineEditTest : public ::testing::Test {
 protected:
  LineEditTest() {
    t.MakeRemoteAnsiCaller();
    SessionRecord& s = t.door.session;
    s.DropFileType = kDoor32Sys;  // nothing to write back when the door ends
    // The start minute has to agree with the clock, because each pass of the editor runs the time
    // checks. A test that moves the clock to another minute must set this again.
    s.DoorStartMinute = int16_t(t.clock.Now().MinuteOfDay());
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeftNow = 60;
  }
  // The chat's line input: echo 15 on 0, empty prompt, echo on.
  void Edit(int16_t maxLen, int32_t timeout = 0, int16_t autoReturn = 0, int16_t echo = 1) {
    LineEdit(t.door, {.maxLen = maxLen,
                      .timeout = timeout,
                      .autoReturn = autoReturn,
                      .promptFore = 11,
                      .echo = echo});
  }
  TestDoor t;
};

TEST_F(LineEditTest, TypingPastColumn79MovesTheLastWordToTheNextRow) {
  const std::string as(70, 'a');
  // The row is 70 letters and a blank, so the eighth b brings the cursor to column 80 and triggers
  // the wrap. Those eight are blanked out and reprinted on row 2, and the last four follow them
  // there.
  t.channel.Type(as + " bbbbbbbbbbbb\r");
  Edit(0);
  EXPECT_EQ(t.door.input.KeyString, as + " bbbbbbbbbbbb");
  EXPECT_EQ(t.door.local.RowText(1), as + std::string(10, ' '));
  EXPECT_EQ(t.door.local.RowText(2).substr(0, 13), "bbbbbbbbbbbb ");
  EXPECT_EQ(t.door.screen.CursorRow, 3);  // the wrap and the closing line end
}

TEST_F(LineEditTest, AWrapOnRow23ScrollsTheCallersScreenFromItsBottomRow) {
  t.door.screen.CursorRow = 23;
  const std::string as(70, 'a');
  t.channel.Type(as + " bbbbbbbbbbbb\r");
  Edit(0);
  const std::string sent = t.channel.TakeSent();
  // The wrap's line end and the closing one each scroll once; the tail of
  // the line is placed on row 23 again.
  EXPECT_EQ(Count(sent, "\x1b[255B\r\n\x1b[23;1H"), 2u);
  // The tail must be placed after the scroll; sent earlier, it would move up with the row it came
  // from.
  EXPECT_LT(sent.find("\x1b[255B"), sent.find("\x1b[23;1fb"));
  // Two scrolls lift the first row from 23 to 21 and the wrapped word from 23 to 22.
  EXPECT_EQ(t.door.local.RowText(21), as + std::string(10, ' '));
  EXPECT_EQ(t.door.local.RowText(22).substr(0, 13), "bbbbbbbbbbbb ");
  EXPECT_EQ(t.door.screen.CursorRow, 23);
}

TEST_F(LineEditTest, Cp437LettersFromTheChannelAreText) {
  // The channel lets a byte above 127 through only as a converted
  // character; DEL stays the erase key.
  t.channel.Type("Jos\x82 M\x81llerx\x7f\r");
  Edit(0);
  EXPECT_EQ(t.door.input.KeyString, "Jos\x82 M\x81ller");
}

// A word longer than the row cannot move: it fills column 80 and goes on
// on the next row, never overwriting column 80.
TEST_F(LineEditTest, AWordLongerThanTheRowGoesOnOnTheNextRow) {
  t.channel.Type(std::string(85, 'x') + "\r");
  Edit(0);
  EXPECT_EQ(t.door.input.KeyString, std::string(85, 'x'));
  EXPECT_EQ(t.door.local.RowText(1), std::string(80, 'x'));
  EXPECT_EQ(t.door.local.RowText(2), std::string(5, 'x') + std::string(75, ' '));
  EXPECT_EQ(t.door.screen.CursorRow, 3);  // the closing line end
  EXPECT_EQ(t.channel.sent.find("\x1b[1;81f"), std::string::npos);
  EXPECT_NE(t.channel.sent.find("\x1b[2;1H\x1b[2;1f"), std::string::npos);
}

// Backspace over a long word's characters in column 80 and at the end of
// the row above: each is blanked where it is, on both ends.
TEST_F(LineEditTest, BackspaceOverColumn80AndBackAcrossTheRowsEnd) {
  ScriptedChannel line(t.clock);
  t.door.io.channel = &line;
  line.At(0, std::string(81, 'x'));
  line.At(1000, "\b");
  line.At(2000, "\b");
  line.At(3000, "\b");
  line.At(4000, "yz\r");
  Edit(0);
  EXPECT_EQ(t.door.input.KeyString, std::string(78, 'x') + "yz");
  EXPECT_EQ(t.door.local.RowText(1), std::string(78, 'x') + "yz");
  EXPECT_EQ(t.door.local.RowText(2), std::string(80, ' '));
  EXPECT_NE(line.sent.find("\x1b[1;80f\x1b[1;37;40m \x1b[0m\x1b[1;80f"), std::string::npos);
}

TEST_F(LineEditTest, APlainCallersWrapTakesTheTailBackWithBackspaces) {
  t.door.session.AnsiOn = 0;
  const std::string as(70, 'a');
  t.channel.Type(as + " bbbbbbbbbbbb\r");
  Edit(0);
  EXPECT_EQ(t.door.input.KeyString, as + " bbbbbbbbbbbb");
  // "bbbbbbbb" reached column 79: it is taken back and goes on the next row,
  // and no line reaches column 80.
  std::string back;
  for (int k = 0; k < 8; ++k) back += "\b \b";
  EXPECT_EQ(t.channel.sent, as + " bbbbbbbb" + back + "\r\nbbbbbbbbbbbb\r\n");
}

TEST_F(LineEditTest, BackspaceOverTheStartOfAWrappedRowReturnsToTheRowAbove) {
  ScriptedChannel line(t.clock);
  t.door.io.channel = &line;
  const std::string as(70, 'a');
  // The eighth b wraps the word, and eight erasures then empty row 2. The last one brings back the
  // 71 characters of row 1, and the cursor goes to 71 plus the start column 1, which is 72.
  line.At(0, as + " bbbbbbbb" + std::string(8, '\b'));
  line.At(5000, "c\r");
  Edit(0);
  EXPECT_EQ(t.door.input.KeyString, as + " c");
  // The cursor came back after the trailing blank of row 1.
  EXPECT_NE(line.sent.find("\x1b[1;72f"), std::string::npos);
  EXPECT_EQ(t.door.local.At(1, 72).ch, 'c');
  EXPECT_EQ(t.door.local.RowText(2), std::string(80, ' '));
}

TEST_F(LineEditTest, FullEntryWithoutAutoReturnRingsAndDropsTheCharacter) {
  t.channel.Type("abcd\r");
  Edit(3);
  EXPECT_EQ(t.door.input.KeyString, "abc");
  // The bell answers the d alone. Enter is not text, so it still ends a full entry.
  EXPECT_EQ(Count(t.channel.sent, "\a"), 1u);
}

TEST_F(LineEditTest, AutoReturnEndsAtMaxLenAndLeavesTheRestUnread) {
  t.channel.Type("abcdef");
  Edit(3, 0, 1);
  EXPECT_EQ(t.door.input.KeyString, "abc");
  // The editor takes one key per pass and returns on the c, so "def" stays queued for the next
  // reader.
  EXPECT_EQ(t.channel.input.size(), 3u);
}

TEST_F(LineEditTest, TimeOutComes181SecondsAfterTheStartHoweverMuchIsTyped) {
  ScriptedChannel line(t.clock);
  t.door.io.channel = &line;
  // Typing renews the inactivity time but not the time-out, which counts from the start of the
  // call. The limit must be exceeded, so 180 seconds end at 181, and "-1" replaces what was typed.
  for (int s = 0; s < 300; s += 10) line.At(s * 1000, "x");
  const int64_t begun = t.clock.MonotonicMs();
  Edit(0, 180);
  EXPECT_EQ(t.door.input.KeyString, "-1");
  EXPECT_EQ((t.clock.MonotonicMs() - begun) / 1000, 181);
}

TEST_F(LineEditTest, TimeOutSpanningMidnightStillComes) {
  // The start is second 86340 of the day and the end is second 121. The difference of -86219 plus
  // the 86400 seconds of a day gives 181.
  t.clock.Set(LocalTime{2026, 3, 3, 23, 59, 0, 2});
  t.door.session.DoorStartMinute = 23 * 60 + 59;
  const int64_t begun = t.clock.MonotonicMs();
  Edit(0, 180);
  EXPECT_EQ(t.door.input.KeyString, "-1");
  EXPECT_EQ((t.clock.MonotonicMs() - begun) / 1000, 181);
}

TEST_F(LineEditTest, EchoOffStillSendsBackspaceBlankBackspace) {
  t.channel.Type("ab\b\r");
  Edit(80, 0, 0, 0);
  EXPECT_EQ(t.door.input.KeyString, "a");
  EXPECT_NE(t.channel.sent.find("\b \b"), std::string::npos);
  // The erase sequence is sent even when typing blind, but the typed letters must not reach the
  // caller.
  EXPECT_EQ(t.channel.sent.find('a'), std::string::npos);
  EXPECT_EQ(t.channel.sent.find('b'), std::string::npos);
}

TEST_F(LineEditTest, DelErasesLikeBackspaceFromEitherEnd) {
  t.channel.Type("ab\x7f\r");
  Edit(80);
  EXPECT_EQ(t.door.input.KeyString, "a");
  EXPECT_EQ(t.channel.sent.find('\x7f'), std::string::npos);

  t.console.Press('x');
  t.console.Press('\x7f');
  t.console.Press('\r');
  Edit(80);
  // The "a" of the first call is gone as well, because each call clears KeyString before it reads.
  EXPECT_EQ(t.door.input.KeyString, "");
}

TEST_F(LineEditTest, ALocalAndARemoteKeyInOnePassAreBothTakenLocalFirst) {
  t.console.Press('L');
  // The first pass takes the L and does not read the channel, so the R waits there for a later
  // pass.
  t.channel.Type("R\r");
  Edit(80);
  EXPECT_EQ(t.door.input.KeyString, "LR");
}

TEST_F(LineEditTest, EnterFromTheLocalKeyboardEndsTheLine) {
  t.channel.Type("hi");
  ScriptedConsole keys(t.clock);
  t.door.io.console = &keys;
  keys.At(2000, "\r");
  Edit(80);
  EXPECT_EQ(t.door.input.KeyString, "hi");
}

TEST_F(LineEditTest, CallerEscAndCursorKeysAreNoSysopKeys) {
  // Up and F10 on the caller's terminal: neither is text, neither a sysop
  // key.
  t.channel.Type("\x1b[A\x1b[21~\r");
  Edit(80);
  EXPECT_EQ(t.door.input.KeyString, "");
  EXPECT_EQ(t.door.session.TimeAdjust, 0);
  EXPECT_EQ(t.door.input.ChatWithSysop, 0);
}

// The editor has no cursor movement: "abc", Left, Left, "Z" is "abcZ", with
// every key SyncTERM sends, and nothing of a key is echoed.
TEST_F(LineEditTest, CursorAndFunctionKeysNeverReachTheLine) {
  const auto keys = testing::ReadByteFixture("syncterm/keys.txt");
  const std::string left = keys.at("left");
  for (const auto& [name, bytes] : keys) {
    SCOPED_TRACE(name);
    t.channel.Type("abc" + left + left + bytes + "Z\r");
    Edit(70, 180, 1);
    EXPECT_EQ(t.door.input.KeyString, "abcZ");
    const std::string sent = t.channel.TakeSent();
    EXPECT_EQ(sent.find("m["), std::string::npos) << sent;  // no "[" echoed
  }
}

TEST_F(LineEditTest, AKeySplitOneBytePerReadIsStillOneKey) {
  ScriptedChannel line(t.clock);
  t.door.io.channel = &line;
  const std::string keys = "ab\x1b[1;5Cc\r";
  for (size_t i = 0; i < keys.size(); ++i) line.At(int64_t(10 * i), keys.substr(i, 1));
  Edit(70);
  EXPECT_EQ(t.door.input.KeyString, "abc");
}

// ESC and "[" with nothing after them for 100 ms was no key: the "[" was
// typed (the ESC is dropped, as a lone ESC always was), and so is a letter
// that comes later.
TEST_F(LineEditTest, AnEscNotFollowedByASequenceInTimeLeavesTheRestTyped) {
  ScriptedChannel line(t.clock);
  t.door.io.channel = &line;
  line.At(0, "x\x1b[");
  line.At(500, "A");
  line.At(600, "\x1b");
  line.At(2000, "y\r");
  Edit(70);
  EXPECT_EQ(t.door.input.KeyString, "x[Ay");
}

TEST_F(LineEditTest, NoNewlineOnceSkipsTheLineEndOnceAndIsReset) {
  t.door.input.NoNewlineOnce = 1;
  t.channel.Type("a\r");
  Edit(80);
  EXPECT_EQ(t.door.screen.CursorRow, 1);
  // The flag is taken and cleared at the start of the call, so the second line ends normally and
  // moves the cursor to row 2.
  EXPECT_EQ(t.door.input.NoNewlineOnce, 0);
  t.channel.Type("b\r");
  Edit(80);
  EXPECT_EQ(t.door.screen.CursorRow, 2);
}

TEST_F(LineEditTest, TwentyFirstWrappedRowEndsTheEntryWithNothingLost) {
  // 21 rows of words: the table holds 20, so the entry ends at the 21st
  // wrap with every character typed so far.
  std::string typed;
  // Each row wraps at 79 characters, keeping 75 and carrying "abcd" over. The 21st wrap is
  // therefore due after 20 * 75 + 79 = 1579 characters, which leaves 101 of the 1680 unread.
  for (int i = 0; i < 21 * 16; ++i) typed += "abcd ";
  t.channel.Type(typed);
  Edit(0);
  const std::string& entry = t.door.input.KeyString;
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(typed.compare(0, entry.size(), entry), 0);
  EXPECT_GE(entry.size(), 20u * 75u);
  EXPECT_FALSE(t.channel.input.empty());  // the rest waits for the next line
}

TEST_F(LineEditTest, StatusLineIsRedrawnInEach30SecondSlot) {
  t.clock.Set(LocalTime{2026, 3, 3, 14, 30, 25, 2});
  ScriptedChannel line(t.clock);
  t.door.io.channel = &line;
  // Waiting 40 seconds from 14:30:25 crosses the slot borders at 14:30:30 and 14:31:00. The
  // expected 66 is the 60 minutes, plus 7 for the adjustment, less 1 for the new minute.
  line.At(40 * 1000, "\r");
  t.door.session.TimeAdjust = -7;  // shows on row 25 once the status line is drawn
  Edit(80);
  EXPECT_EQ(t.door.session.TimeLeftNow, 60 + 7 - 1);
}

TEST_F(LineEditTest, HangUpAndLostCarrierEndTheDoor) {
  t.door.hangup_requested = true;
  EXPECT_TRUE(DoorEnds([&] { Edit(80); }));

  // A separate door, because the first one has already been through its ending.
  TestDoor other;
  other.MakeRemoteAnsiCaller();
  other.door.session.DropFileType = kDoor32Sys;
  other.door.session.TimeLeftNow = 60;
  other.channel.carrier_lost = true;
  EXPECT_TRUE(DoorEnds([&] { LineEdit(other.door, {.maxLen = 80, .promptFore = 11, .echo = 1}); }));
  EXPECT_NE(other.door.local.RowText(10).find("Carrier lost ... Loading Test BBS"),
            std::string::npos);
}

TEST_F(LineEditTest, IdleCallerIsEndedByTheInactivityLimit) {
  // No key arrives, so LastKeyTime stays at the start of the call. The notice gives the limit in
  // minutes: 120 / 60 = 2.0.
  t.door.settings.InactivityLimit = 120;
  EXPECT_TRUE(DoorEnds([&] { Edit(80); }));
  EXPECT_NE(t.channel.sent.find("Keyboard timeout after 2.0 minutes . . ."), std::string::npos);
}

}  // namespace
}  // namespace gabline
