/*
 * Checks the text conversions between the network and the callers, calling the functions directly
 * with literal bytes and no link or server. Inbound text is covered first (cleaning, header names,
 * wrapping), then outbound text (UTF-8, splitting, board names), then the tagged form in both
 * directions. The tests share no state, so their order does not matter.
 */
#include "bridge/network_text.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

TEST(NetworkText, HostileTextBecomesHarmlessCp437) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // Literals are split after a hex escape where the next character is itself a hex digit, since
  // "\x1bc" would read as one escape. In "control bytes" the length 9 takes in the literal's own
  // terminating NUL. In the truncated case E2 lacks its second continuation byte, so it is read as
  // Latin-1 (83 in CP437), and the 82 left over is dropped as a C1 control.
  const Case cases[] = {
      {"plain", "hello there", "hello there"},
      {"CSI sequences", "\x1b[2J\x1b[1;31mred\x1b[0m", "red"},
      {"OSC title to BEL", "\x1b]0;owned\x07text", "text"},
      {"OSC to ST", "\x1b]2;x\x1b\\text", "text"},
      {"ESC and one char",
       "a\x1b"
       "cb",
       "ab"},
      {"C1 CSI",
       "a\xc2\x9b"
       "2Jb",
       "ab"},
      {"control bytes", std::string("a\x01\x07\x08\r\nb\x7f", 9) + std::string(1, '\0') + "c",
       "abc"},
      {"tab", "a\tb", "a b"},
      {"IRC colours",
       "\x03"
       "4red\x03"
       "04,12both\x03 \x0f"
       "end",
       "redboth end"},
      {"colour comma kept",
       "\x03"
       "4,x",
       ",x"},
      {"hex colours",
       "\x04"
       "FF0000,00FF00x",
       "x"},
      {"bold and friends",
       "\x02"
       "b\x1d"
       "i\x1f"
       "u\x16"
       "r\x11"
       "m\x1e"
       "s",
       "biurms"},
      {"UTF-8 to CP437", "caf\xc3\xa9 \xe2\x96\x88", "caf\x82 \xdb"},
      {"Latin-1 bytes", "na\xefve", "na\x8bve"},
      {"no glyph", "\xe2\x82\xac \xf0\x9f\x98\x80", "? ?"},
      {"control glyphs stay out", "\xe2\x98\xba", "?"},
      {"truncated UTF-8 read as Latin-1", "a\xe2\x82", "a\x83"},
      {"zero widths dropped",
       "a\xe2\x80\x8b"
       "b\xef\xbb\xbf",
       "ab"},
  };
  for (const Case& c : cases) {
    std::string got = NetworkTextToCp437(c.in);
    // Whatever the input, nothing below a blank and no DEL reaches a caller.
    for (char ch : got) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << c.what;
    EXPECT_EQ(got, c.out) << c.what;
  }
}

TEST(NetworkText, HeaderNamesLoseTheirMarkup) {
  EXPECT_EQ(SafeHeaderName("a|b^c{d}e`f~g@h"), "a!b'c(d)e'f-g&h");
  EXPECT_EQ(SafeHeaderName("  Board One  "), "Board One");
  EXPECT_EQ(SafeHeaderName("   "), "?");
  EXPECT_EQ(SafeHeaderName(std::string(60, 'n')), std::string(kNetworkNameWidth, 'n'));
}

TEST(NetworkText, LongLinesWrapInto18LinesOf70) {
  // With no blank to break at, cuts fall at exactly 70; 18 lines hold 1260 characters and the
  // other 8740 are dropped.
  std::vector<std::string> lines = WrapText(std::string(10000, 'x'), 70, 18);
  ASSERT_EQ(lines.size(), 18u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 70u);

  // At a blank where one is near; the blank is not carried over.
  std::string words;
  // "word0 " to "word9 " fill 60 characters and "word10" ends at 66, so the last blank within
  // reach is at index 66 and the first line is 66 long.
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  lines = WrapText(words, 70, 18);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].size(), 70u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 6), "word10");
  EXPECT_EQ(lines[1].substr(0, 6), "word11");
  EXPECT_EQ(WrapText("", 70, 18), std::vector<std::string>{""});
}

TEST(NetworkText, LocalLinesGoOutAsUtf8InPiecesThatKeepCharacters) {
  EXPECT_EQ(Cp437ToNetworkText("caf\x82 \xdb\x01"), "caf\xc3\xa9 \xe2\x96\x88");
  // Byte 400 is the second half of the two-byte character, so the cut moves back to 399 and the
  // character goes whole into the next piece.
  std::string text = std::string(399, 'a') + "\xc3\xa9" + "b";
  std::vector<std::string> pieces = SplitUtf8(text, 400);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], std::string(399, 'a'));
  EXPECT_EQ(pieces[1],
            "\xc3\xa9"
            "b");
}

TEST(NetworkText, BoardNameSettingInEitherCharacterSet) {
  EXPECT_EQ(SettingToNetworkText("Caf\xc3\xa9 Board"), "Caf\xc3\xa9 Board");  // UTF-8 kept
  // 0x82 cannot lead a UTF-8 character, which makes the whole setting read as CP437.
  EXPECT_EQ(SettingToNetworkText("Caf\x82 Board"), "Caf\xc3\xa9 Board");      // CP437 converted
  EXPECT_EQ(SettingToNetworkText("Plain\x01"), "Plain");
}

TEST(NetworkText, TaggedTextNamesCallerAndBoard) {
  EXPECT_EQ(TaggedText("Bob", "Board One", "hi"), "<Bob@Board One> hi");
  struct Case {
    std::string text;
    bool tagged;
    std::string speaker, where, body;
  };
  // The last "@" inside the brackets divides speaker from board, so an alias may contain one, and
  // the first "> " ends the tag, so the body may contain another.
  const Case cases[] = {
      {"<Bob@Board One> hi", true, "Bob", "Board One", "hi"},
      {"<bob@home@Board One> hi > there", true, "bob@home", "Board One", "hi > there"},
      {"<Bob@Board One> ", true, "Bob", "Board One", ""},
      {"<Bob@Board One>", true, "Bob", "Board One", ""},
      {"<Bob> hi", false, "", "", ""},
      {"<@Board> hi", false, "", "", ""},
      {"<Bob@> hi", false, "", "", ""},
      {"plain words", false, "", "", ""},
  };
  for (const Case& c : cases) {
    std::string speaker, where, body;
    EXPECT_EQ(ParseTaggedText(c.text, speaker, where, body), c.tagged) << c.text;
    // A failed parse returns before it writes its outputs, so there is nothing to compare.
    if (!c.tagged) continue;
    EXPECT_EQ(speaker, c.speaker) << c.text;
    EXPECT_EQ(where, c.where) << c.text;
    EXPECT_EQ(body, c.body) << c.text;
  }
}

}  // namespace
}  // namespace gabline
