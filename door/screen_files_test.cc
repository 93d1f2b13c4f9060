/*
 * Runs the two screen-file displays against a fake caller line, a fake console and a fake clock,
 * and compares the exact bytes sent with what the local screen model holds. The fixture's helpers
 * write a file into the temporary door directory, show it and hand back what the caller received
 * since the last take. The text tests cover the choice between paging and sending the file whole;
 * the ANSI tests cover chunking, line ends and stop keys. Keys must be queued before the helper
 * runs, because the display has finished by the time it returns.
 */
#include "door/screen_files.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_door.h"

namespace gabline {
namespace {

using testing::TestDoor;

// A caller line that also keeps every send apart, to see the chunks.
class ChunkChannel : public FakeChannel {
 public:
  // Records the send and then passes it on, so the joined text from TakeSent and the separate
  // pieces describe the same output.
  void ComSendString(std::string_view text) override {
    chunks.emplace_back(text);
    FakeChannel::ComSendString(text);
  }
  std::vector<std::string> chunks;
};

// The empty placement the plain-text display starts with.
const std::string kHome = "\x1b[1;1f\x1b[0;30;40m\x1b[0m";

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}
std::string SentLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

class ScreenFilesTest : public ::testing::Test {
 protected:
  ScreenFilesTest() {
    t.MakeRemoteAnsiCaller();
    const LocalTime now = t.clock.Now();
    t.door.session.DoorStartMinute = int16_t(now.MinuteOfDay());
    t.door.session.LogonMinute = int16_t(now.MinuteOfDay());
    // Idle time is measured from the last key, so it starts at the fake clock's present time.
    t.door.input.LastKeyTime = now.SecondsSinceMidnight();
    t.door.io.channel = &chunks;
  }
  std::string Ascii(const std::string& content, std::string name = "brief.asc") {
    t.dir.Write("brief.asc", content);
    ShowAsciiFile(t.door, name, 0, 0);
    return chunks.TakeSent();
  }
  std::string Ansi(const std::string& content, int16_t option = 0) {
    t.dir.Write("brief.ans", content);
    std::string name = "brief.ans";
    // Earlier displays in the same test leave their pieces here; without clearing, the chunk sizes
    // would include them.
    chunks.chunks.clear();
    ShowAnsiFile(t.door, name, 0, option);
    return chunks.TakeSent();
  }
  TestDoor t;
  ChunkChannel chunks;
};

TEST_F(ScreenFilesTest, TwentyOneLinesShowWithoutAPrompt) {
  EXPECT_EQ(Ascii(Lines(1, 21)), kHome + SentLines(1, 21));
  // The display starts on row 1 and every line moves it down one, so 21 lines end on row 22.
  EXPECT_EQ(t.door.screen.CursorRow, 22);
  EXPECT_EQ(t.door.screen.CursorCol, 1);
  EXPECT_EQ(t.door.local.RowText(21).substr(0, 8), "line 21 ");
}

TEST_F(ScreenFilesTest, TwentySecondLineWaitsAndEEndsTheDisplay) {
  chunks.Type("e");
  t.door.input.KeyString = "e";
  const std::string sent = Ascii(Lines(1, 22));
  EXPECT_NE(sent.find(SentLines(21, 21)), std::string::npos);
  EXPECT_EQ(sent.find("line 22"), std::string::npos);
  EXPECT_NE(sent.find("to Exit"), std::string::npos);
}

TEST_F(ScreenFilesTest, EnterGoesOnToTheNextPage) {
  chunks.Type("\r");
  t.door.input.KeyString = "";
  const std::string sent = Ascii(Lines(1, 22));
  const size_t clear = sent.find("\x1b[2J", sent.find(SentLines(21, 21)));
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - SentLines(22, 22).size()), SentLines(22, 22));
}

TEST_F(ScreenFilesTest, ClearScreenAloneStaysPaged) {
  EXPECT_EQ(Ascii("\x1b[2Jtop\r\nnext\n"), kHome + "\x1b[2Jtop\r\nnext\r\n");
}

TEST_F(ScreenFilesTest, CursorMotionShowsTheWholeFileAtOnce) {
  struct Case {
    const char* name;
    std::string content;
    std::string sent;
    int16_t row;
  } cases[] = {
      {"right on the last line", "a\r\nb\nc\x1b[C\n", "a\r\nb\r\nc\x1b[C\r\n", 4},
      {"lower-case save counts", "x\n\x1b[sy", "x\r\n\x1b[sy\r\n", 3},
      {"up", "\x1b[Aq", "\x1b[Aq\r\n", 2},
      {"long file keeps the row in the window", Lines(1, 39) + "\x1b[B", "", 23},
  };
  // The row is the line count plus one, held to 1 through 23: three lines give 4, while 39 lines
  // and the one with the marker make 40, and 41 is cut to 23. An empty expected text skips the
  // exact comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sent = Ascii(c.content);
    if (!c.sent.empty()) EXPECT_EQ(sent, kHome + c.sent);
    EXPECT_EQ(sent.find('\0'), std::string::npos);
    EXPECT_EQ(t.door.screen.CursorRow, c.row);
  }
}

TEST_F(ScreenFilesTest, ParameterisedMotionIsNotAMarker) {
  // A marker needs its letter right after the bracket; here the 5 stands between them, so the file
  // goes through the paged display.
  EXPECT_EQ(Ascii("\x1b[5Cx\n"), kHome + "\x1b[5Cx\r\n");
}

TEST_F(ScreenFilesTest, NameIsTrimmedAndFoundInAnyCase) {
  t.dir.Write("BRIEF.ASC", "hello\n");
  std::string name = "  brief.asc  ";
  ShowAsciiFile(t.door, name, 0, 0);
  // The name is passed by reference and trimmed in place, so the caller's own string changes.
  EXPECT_EQ(name, "brief.asc");
  EXPECT_EQ(chunks.TakeSent(), kHome + "hello\r\n");
}

TEST_F(ScreenFilesTest, MissingFileSaysSoAndPauses) {
  for (bool ansi_routine : {false, true}) {
    const int64_t before = t.clock.MonotonicMs();
    std::string name = "nothing.ans";
    // Both passes start on row 1, so the message lands on row 2 each time and one expected text
    // serves both routines.
    t.door.screen.CursorRow = 1;
    if (ansi_routine) {
      ShowAnsiFile(t.door, name, 0, 0);
    } else {
      ShowAsciiFile(t.door, name, 0, 0);
    }
    EXPECT_EQ(chunks.TakeSent(), "\r\n\x1b[2;32f\x1b[1;31;40mFile not found!\x1b[0m\a\r\n");
    EXPECT_GE(t.clock.MonotonicMs() - before, 2000);
  }
}

TEST_F(ScreenFilesTest, LocalSessionSendsNothing) {
  t.door.session.LocalMode = 1;
  EXPECT_EQ(Ascii(Lines(1, 3)), "");
  EXPECT_EQ(t.door.local.RowText(2).substr(0, 7), "line 2 ");
  // The art homes the cursor first, so it overwrites the text left on row 1 by the display before
  // it.
  EXPECT_EQ(Ansi("\x1b[1;1Hart"), "");
  EXPECT_EQ(t.door.local.RowText(1).substr(0, 3), "art");
}

TEST_F(ScreenFilesTest, AnsiGoesOutIn256ByteChunks) {
  struct Case {
    size_t size;
    std::vector<size_t> chunk_sizes;
  } cases[] = {{0, {}}, {1, {1}}, {256, {256}}, {300, {256, 44}}, {512, {256, 256}}};
  for (const auto& c : cases) {
    const std::string content(c.size, 'a');
    // Plain letters have no line ends to widen, so the size of each send equals the size of each
    // read: 300 bytes go out as 256 and 44, and an empty file sends nothing.
    EXPECT_EQ(Ansi(content), content);
    std::vector<size_t> sizes;
    for (const auto& chunk : chunks.chunks) sizes.push_back(chunk.size());
    EXPECT_EQ(sizes, c.chunk_sizes) << c.size;
  }
  EXPECT_EQ(t.door.local.window_bottom(), 23);
}

// A sysop's art with LF line ends reaches the caller with CR LF like any
// other; CR LF stays CR LF, also when a chunk ends between the two.
TEST_F(ScreenFilesTest, AnsiLineEndsGoOutAsCrLf) {
  EXPECT_EQ(Ansi("\x1b[1;33mone\ntwo\n"), "\x1b[1;33mone\r\ntwo\r\n");
  EXPECT_EQ(Ansi("one\r\ntwo\r\n"), "one\r\ntwo\r\n");
  const std::string split = std::string(255, 'a') + "\r\nb\n";  // the CR is byte 256
  // The first chunk ends in the CR, and that is remembered, so the LF opening the second chunk
  // gets no CR of its own. The LF after "b" does get one.
  EXPECT_EQ(Ansi(split), std::string(255, 'a') + "\r\nb\r\n");
  Ansi("\x1b[1;1Htop\nnext\n");
  EXPECT_EQ(t.door.local.RowText(2).substr(0, 5), "next ");  // no staircase locally either
}

TEST_F(ScreenFilesTest, AnsiStopKeys) {
  // At 600 bytes the art takes three chunks, and the keys are polled before each, so a key already
  // waiting stops it before the first byte goes out.
  const std::string art(600, 'a');
  for (const char* key : {"q", "Q", "x", "X", " "}) {
    chunks.Type(key);
    EXPECT_EQ(Ansi(art), "") << key;
  }
  chunks.Type("a");  // any other caller key is only used up
  EXPECT_EQ(Ansi(art), art);
  EXPECT_TRUE(chunks.input.empty());
  chunks.Type("\x1b[1 q\x1bOQ");  // nor are key sequences, a blank inside one included
  EXPECT_EQ(Ansi(art), art);

  t.console.Press('z');  // any local key
  EXPECT_EQ(Ansi(art), "");

  chunks.Type("q");  // option nonzero: no stop keys
  // With a nonzero option the caller's line is not polled at all during the display, so the "q" is
  // left unread.
  EXPECT_EQ(Ansi(art, 1), art);
}

TEST_F(ScreenFilesTest, AnsiArtMayDrawOnTheStatusRows) {
  t.door.session.LocalMode = 1;
  // Row 25 lies below the normal window, which ends at 23; the display widens it to 25 while the
  // art is drawn and then sets it back.
  Ansi("\x1b[25;1HZ");
  EXPECT_EQ(t.door.local.At(25, 1).ch, 'Z');
  EXPECT_EQ(t.door.local.window_bottom(), 23);
}

}  // namespace
}  // namespace gabline
