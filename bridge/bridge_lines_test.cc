/*
 * Checks the text shapes shared by the nodes and the network as pure string functions, with no
 * bridge, files or link involved. The tests run tables of literal lines through the classifier and
 * the tag parser, so a new line shape is covered by adding a row. The header test strips the
 * display codes and measures what a caller would see.
 */
#include "bridge/bridge_lines.h"

#include <gtest/gtest.h>

#include "chat/public_lines.h"

namespace gabline {
namespace {

TEST(BridgeLines, ClassifiesWhatNodesSend) {
  struct Case {
    std::vector<std::string> lines;
    LocalKind kind;
    int node;
    std::string alias;
  };
  // The row with alias "B|o b" holds the header's own delimiter, so a parser that stops at the
  // first '|' fails there. The row with node "x" shows that a public header without a number is
  // kOther.
  const Case cases[] = {
      {{PublicHeader(5, "Bob"), "hi", "there"}, LocalKind::kPublic, 5, "Bob"},
      {{PublicHeader(12, "B|o b")}, LocalKind::kPublic, 12, "B|o b"},
      {{"}[} ~Node~  @ 5@}]} |Bob| :"}, LocalKind::kPublic, 5, "Bob"},  // trailing blank trimmed
      {{"^[^@Node  5@^]^ - Bob hugs Sue"}, LocalKind::kAction, 5, ""},
      {{"}[}@Node 7@}]}- {Sally{:hello"}, LocalKind::kCompanion, 0, ""},
      {{"^Private^ Message from ~Node~ @ 3 -@ }Ann :} ", "who?"}, LocalKind::kPrivate, 3, "Ann"},
      {{"}[} ~Net~ @IRC@}]} |alice| : ", "hi"}, LocalKind::kFromNetwork, 0, ""},
      {{"^[^@Net Board Two@^]^ - Sue waves"}, LocalKind::kFromNetwork, 0, ""},
      {{"Bob (node 5) winks at you"}, LocalKind::kOther, 0, ""},
      {{"}[} ~Node~  @ x@}]} |Bob| : "}, LocalKind::kOther, 0, ""},
      {{}, LocalKind::kOther, 0, ""},
  };
  for (const Case& c : cases) {
    LocalMessage m = ClassifyLocalMessage(c.lines);
    // An empty message has no front(), so the failure text needs its own word for it.
    std::string first = c.lines.empty() ? "(empty)" : c.lines.front();
    EXPECT_EQ(m.kind, c.kind) << first;
    EXPECT_EQ(m.node, c.node) << first;
    EXPECT_EQ(m.alias, c.alias) << first;
  }
  LocalMessage pub = ClassifyLocalMessage({PublicHeader(5, "Bob"), "hi", "there"});
  EXPECT_EQ(pub.texts, (std::vector<std::string>{"hi", "there"}));
  EXPECT_EQ(ClassifyLocalMessage({"^[^@Node  5@^]^ - Bob hugs Sue"}).texts.front(), "Bob hugs Sue");
}

TEST(BridgeLines, TaggedTextNamesCallerAndBoard) {
  EXPECT_EQ(TaggedText("Bob", "Board One", "hi"), "<Bob@Board One> hi");
  struct Case {
    std::string text;
    bool tagged;
    std::string speaker, where, body;
  };
  // The last '@' inside the brackets parts speaker from board: "bob@home@Board One" gives
  // "bob@home" and "Board One". The first '>' ends the tag, so a later one stays in the body.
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
    if (!c.tagged) continue;
    EXPECT_EQ(speaker, c.speaker) << c.text;
    EXPECT_EQ(where, c.where) << c.text;
    EXPECT_EQ(body, c.body) << c.text;
  }
}

TEST(BridgeLines, NetworkHeaderWithLongNamesFitsOneRow) {
  // Shown: "[ Net " + board + "] " + speaker + " : ".
  auto shown = [](const std::string& header) {
    std::string visible;
    for (char c : header)
      if (std::string("}~@|").find(c) == std::string::npos) visible += c;
    return visible;
  };
  const std::string board(40, 'b'), nick(40, 'n');
  // The fixed characters take 6 + 2 + 3 = 11 columns, which leaves 69 for both names. Two names of
  // 40 lose 11 between them, and 35 + 34 + 11 makes exactly 80.
  EXPECT_EQ(shown(NetworkHeader(board, nick)),
            "[ Net " + std::string(35, 'b') + "] " + std::string(34, 'n') + " : ");
  EXPECT_EQ(shown(NetworkHeader("Board Two", nick)),
            "[ Net Board Two] " + nick + " : ");  // fits: nothing cut
  EXPECT_EQ(shown(NetworkHeader(board, "Sue")).size(), 11u + 40 + 3);
}

}  // namespace
}  // namespace gabline
