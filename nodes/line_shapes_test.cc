/*
 * Holds the text lines that nodes exchange to their format from three sides. Shapes() pairs the
 * writers with their parsers for a round trip, literal strings fix the exact bytes, and
 * hand-written lines show what the parsers accept or refuse from other writers. The round trip
 * alone would still pass if a writer and its parser changed together, so the literal strings are
 * needed beside it. The tests share no state: each builds its own values, and Shapes() returns a
 * fresh table.
 */
#include "nodes/line_shapes.h"

#include <gtest/gtest.h>

#include <functional>

namespace gabline {
namespace {

// One shape's writer and parser on the same fields: what one writes the
// other reads back. A writer changed without its parser fails here.
struct Shape {
  // Used only in the failure message, to tell which entry of the table broke.
  const char* name;
  // Both functions must own copies of their inputs, because they run after the loops that created
  // them have ended.
  std::function<std::string()> write;
  std::function<bool(const std::string&)> parses_back;
};

// Fields needs a default constructor and ==, and `parse` is called as parse(line, got) and returns
// bool.
template <typename Fields, typename Parse>
std::function<bool(const std::string&)> ReadsBack(const Fields& want, Parse parse) {
  return [want, parse](const std::string& line) {
    Fields got;
    // A refused line fails the shape at once; `got` is compared only after a successful parse.
    return parse(line, got) && got == want;
  };
}

// Builds 130 entries: 4 nodes x 7 aliases x 4 shapes make 112, then come 4 companion, 6 network, 4
// sysop and 4 link state entries.
std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  // Several aliases contain the formats' own separators, which must come back as part of the name.
  // With "x| : y" the public header holds "|x| : y| : ", so a parser stopping at the first "| : "
  // would return just "x".
  const std::vector<std::string> aliases = {
      "Bob", "", "B|o b", "Sam ^-^ Sysop", "Bob @From@ Mars", "x| : y", "Bob :}"};
  // One, two and three digits, so that a parser relying on a fixed number width fails.
  for (int node : {1, 5, 12, 100}) {
    for (const std::string& alias : aliases) {
      PresenceFields presence{node, alias, "Springfield"};
      // The [=] copies the alias itself although `alias` is a reference; capturing by reference
      // would dangle once Shapes() returns.
      shapes.push_back({"presence", [=] { return PresenceLine(node, alias, "Springfield"); },
                        ReadsBack(presence, ParsePresenceLine)});
      HeaderFields header{node, alias};
      shapes.push_back({"public header", [=] { return PublicHeader(node, alias); },
                        ReadsBack(header, ParsePublicHeader)});
      shapes.push_back({"private header", [=] { return PrivateHeader(node, alias); },
                        ReadsBack(header, ParsePrivateHeader)});
      // ActionLine takes no separate alias, so the name is part of the text. The empty alias gives
      // " waves", whose leading blank must survive.
      ActionFields action{node, alias + " waves"};
      shapes.push_back({"action line", [=] { return ActionLine(node, action.text); },
                        ReadsBack(action, ParseActionLine)});
    }
  }
  // The list holds plain literals, so each `text` is a temporary string that lives for one pass;
  // the lambdas need their own copy. The last text repeats the bytes that stand between node and
  // name in the prefix.
  for (const std::string& text : {"", "hello there", "a {: b", "@}]}- {"}) {
    CompanionFields companion{"7", "Sally", text};
    shapes.push_back({"companion line", [=] { return CompanionLine(companion); },
                      ReadsBack(companion, ParseCompanionLine)});
  }
  for (const std::string& speaker : {"Sue", "", "alice!x"}) {
    NetworkFields header{"Board Two", speaker};
    shapes.push_back({"network header", [=] { return NetworkHeader("Board Two", speaker); },
                      ReadsBack(header, ParseNetworkHeader)});
    // A network action uses the same struct as the header, with the whole action text, such as
    // "Sue waves", in `speaker`.
    NetworkFields action{"#gabline", speaker + " waves"};
    shapes.push_back({"network action line",
                      [=] { return NetworkActionLine("#gabline", action.speaker); },
                      ReadsBack(action, ParseNetworkActionLine)});
  }
  for (const std::string& text : {"", "The chat closes at ten.", "[Sysop] x", "~a~ |b|"}) {
    shapes.push_back({"sysop line", [=] { return SysopLine(text); },
                      [=](const std::string& line) {
                        std::string got;
                        return ParseSysopLine(line, got) && got == text;
                      }});
  }
  // The third reason contains the "^-^" that also introduces the reason, and must come back whole.
  // The last entry counts 500 names but lists kLinkNamesListed, so the count has to be read from
  // the line and not from the list.
  const LinkStateFields links[] = {
      {true, 1772548205, 0, "irc.example.net:6667", "#gabline", 2, {"alice", "bob"}, ""},
      {false, 1772548300, 12, "irc.example.net:6697", "#gab", 0, {}, "Connection refused"},
      {false, 0, 0, "-", "#x", 0, {}, "not linked yet ^-^ (trying)"},
      {true, 5, 3, "h:1", "#c", 500, std::vector<std::string>(kLinkNamesListed, "n"), ""},
  };
  for (const LinkStateFields& link : links) {
    shapes.push_back(
        {"link state", [=] { return LinkStateLine(link); }, ReadsBack(link, ParseLinkStateLine)});
  }
  return shapes;
}

TEST(LineShapes, EveryShapeReadsBackWhatItsWriterWrote) {
  for (const Shape& shape : Shapes()) {
    // Written once and kept, so a failure prints the very bytes the parser was given.
    const std::string line = shape.write();
    EXPECT_TRUE(shape.parses_back(line)) << shape.name << ": " << line;
  }
}

// The bytes of each shape as the nodes have always written them: other
// programs and older copies read these.
TEST(LineShapes, TheBytesOfEveryShape) {
  EXPECT_EQ(PresenceLine(5, "Bob", "Springfield"), "|Node:| 5 ^-^ Bob @From@ Springfield");
  // An empty alias leaves its two surrounding blanks in place; they are not merged.
  EXPECT_EQ(PresenceLine(5, "", "Springfield"), "|Node:| 5 ^-^  @From@ Springfield");
  EXPECT_EQ(PresenceLine(12, "Sue", ""), "|Node:| 12 ^-^ Sue @From@ ");
  EXPECT_EQ(PublicHeader(5, "Bob"), "}[} ~Node~  @ 5@}]} |Bob| : ");
  // The number is not padded to a width: one blank stands before 100 just as before 5.
  EXPECT_EQ(PublicHeader(100, "Bob"), "}[} ~Node~  @ 100@}]} |Bob| : ");
  EXPECT_EQ(PrivateHeader(5, "Bob"), "^Private^ Message from ~Node~ @ 5 -@ }Bob :} ");
  EXPECT_EQ(ActionLine(5, "Bob waves"), "^[^@Node  5@^]^ - Bob waves");
  EXPECT_EQ(CompanionPrefix("7", "Sally"), "}[}@Node 7@}]}- {Sally{:");
  EXPECT_EQ(CompanionLine({"7", "Sally", "a companion line"}),
            "}[}@Node 7@}]}- {Sally{:a companion line");
  EXPECT_EQ(NetworkHeader("Board Two", "Sue"), "}[} ~Net~ @Board Two@}]} |Sue| : ");
  EXPECT_EQ(NetworkActionLine("Board Two", "Sue waves"), "^[^@Net Board Two@^]^ - Sue waves");
  // A bridge notice has the same frame as a network action, with the sentence in the place of the
  // action text.
  EXPECT_EQ(BridgeNotice("#gabline", "The link is back."),
            "^[^@Net #gabline@^]^ - The link is back.");
  EXPECT_EQ(SysopLine("The chat closes at ten."), "}[}~Sysop~}]} The chat closes at ten.");
  // The count is written as given, 3 beside two listed names. An empty reason still leaves the
  // marker and its blank at the end.
  EXPECT_EQ(LinkStateLine(
                {true, 1772548205, 0, "irc.example.net:6667", "#gabline", 3, {"alice", "bob"}, ""}),
            "|Link:| up 1772548205 0 irc.example.net:6667 #gabline 3 alice bob ^-^ ");
  EXPECT_EQ(LinkStateLine({false, 9, 2, "h:1", "#c", 0, {}, "Connection refused"}),
            "|Link:| down 9 2 h:1 #c 0 ^-^ Connection refused");
}

TEST(LineShapes, ALinkStateLineHoldsOnlyWhatFitsItsWords) {
  LinkStateFields odd;
  // In a word field both the blank and the escape character become "_", which keeps the field one
  // word. The reason, being the last field, may hold blanks and simply loses its control
  // characters.
  odd.server = "irc host\x1b[2J";
  // An empty word would shift the fields after it, so "-" stands in its place.
  odd.channel = "";
  odd.names = {"al ice", std::string(100, 'n')};
  for (int i = 0; i < 40; ++i) odd.names.push_back("x" + std::to_string(i));
  odd.reason = "down\r\n\x1b[31m" + std::string(500, 'r');
  LinkStateFields got;
  ASSERT_TRUE(ParseLinkStateLine(LinkStateLine(odd), got));
  EXPECT_EQ(got.server, "irc_host_[2J");
  EXPECT_EQ(got.channel, "-");
  // Stops the test here on a mismatch, since the next checks index into the list.
  ASSERT_EQ(got.names.size(), kLinkNamesListed);
  EXPECT_EQ(got.names[0], "al_ice");
  EXPECT_EQ(got.names[1], std::string(kLinkNameLength, 'n'));
  // The count is not set above, yet reads back as 2 + 40 = 42, every name given and not just those
  // listed.
  EXPECT_EQ(got.name_count, 42);
  EXPECT_EQ(got.reason.substr(0, 8), "down[31m");
  EXPECT_EQ(got.reason.size(), kLinkReasonLength);
}

TEST(LineShapes, LinkStateLinesOfOtherWriters) {
  // The first case is the accepted form and the next seven each spoil one part of it. In "2 a  b"
  // the doubled blank makes an empty name; the 20-digit time is too large for 64 bits.
  const struct {
    std::string line;
    bool parses;
  } cases[] = {
      {"|Link:| up 1 0 h:1 #c 0 ^-^ ", true},
      {"|Link:| up 1 0 h:1 #c 0 ^-^", false},  // the reason's marker cut
      {"|Link:| sideways 1 0 h:1 #c 0 ^-^ ", false},
      {"|Link:| up -1 0 h:1 #c 0 ^-^ ", false},
      {"|Link:| up 1 x h:1 #c 0 ^-^ ", false},
      {"|Link:| up 1 0 h:1 #c ^-^ ", false},  // no count
      {"|Link:| up 1 0 h:1 #c 2 a  b ^-^ ", false},
      {"|Link:| up 99999999999999999999 0 h:1 #c 0 ^-^ ", false},
      {"|Node:| 5 ^-^ Bob @From@ X", false},
      {"", false},
  };
  for (const auto& c : cases) {
    LinkStateFields got;
    EXPECT_EQ(ParseLinkStateLine(c.line, got), c.parses) << c.line;
  }
  // A presence file's second line says whether the node is a bridge.
  const PresenceFile bridge = ParsePresenceFile(
      {PresenceLine(50, "#gabline", "IRC irc.example.net"), "|Link:| down 9 0 h:1 #c 0 ^-^ x"});
  EXPECT_TRUE(bridge.valid);
  // `has_link` tells that the second line parsed, `linked` whether the link is up: a bridge whose
  // link is down is still a bridge.
  EXPECT_TRUE(bridge.has_link);
  EXPECT_FALSE(bridge.link.linked);
  const PresenceFile caller = ParsePresenceFile({PresenceLine(5, "Bob", "X"), "junk"});
  // A second line that does not parse leaves the presence valid; only the first line decides that.
  EXPECT_TRUE(caller.valid);
  EXPECT_FALSE(caller.has_link);
  EXPECT_FALSE(ParsePresenceFile({"junk"}).valid);
  EXPECT_FALSE(ParsePresenceFile({}).valid);
}

TEST(LineShapes, TheCityOfAPresenceLineCannotEndTheAliasEarly) {
  // Control characters of the city (from the drop file) are left out.
  EXPECT_EQ(PresenceLine(12, "Sue", "Spring\x1b[2Jfield\r\n\x7f"),
            "|Node:| 12 ^-^ Sue @From@ Spring[2Jfield");
  // A city holding the marker is written without it, so the alias reads
  // back whole.
  EXPECT_EQ(PresenceLine(5, "Bob", "Mars @From@ Venus"),
            "|Node:| 5 ^-^ Bob @From@ Mars From Venus");
  // The alias is read up to the last marker, so a marker kept in the city would give "Bob @From@
  // Mars" here.
  EXPECT_EQ(PresenceAlias(PresenceLine(5, "Bob", "Mars @From@ Venus")), "Bob");
}

TEST(LineShapes, PresenceLinesOfOtherWriters) {
  struct Case {
    std::string line;
    bool parses;
    PresenceFields fields;
  };
  const Case cases[] = {
      {"|Node:| 5 ^-^ Bob @From@ Springfield", true, {5, "Bob", "Springfield"}},
      // The alias runs to the last " @From@ ": a caller may type the marker.
      {"|Node:| 5 ^-^ Bob @From@ Mars @From@ Springfield",
       true,
       {5, "Bob @From@ Mars", "Springfield"}},
      {"|Node:|7 ^-^ Zed @From@ Here", true, {7, "Zed", "Here"}},
      {"|Node:| 5 ^-^ Bob @From@", true, {5, "Bob", ""}},  // the last blank trimmed
      {"|Node:| 5 ^-^ Bob", true, {5, "Bob", ""}},         // no city at all
      {"^-^ Bob @From@ X", false, {}},
      {"someone ^-^ Bob @From@ X", true, {0, "Bob", "X"}},  // no node number
      {"not a presence line", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    PresenceFields got;
    EXPECT_EQ(ParsePresenceLine(c.line, got), c.parses) << c.line;
    // Refused lines have no expected fields, so nothing is claimed about what the parser leaves in
    // `got`.
    if (c.parses) EXPECT_EQ(got, c.fields) << c.line;
  }
  EXPECT_EQ(PresenceAlias("not a presence line"), "");
}

TEST(LineShapes, HeadersOfOtherWriters) {
  HeaderFields got;
  // The last blank trimmed by another writer.
  EXPECT_TRUE(ParsePublicHeader("}[} ~Node~  @ 5@}]} |Bob| :", got));
  EXPECT_EQ(got, (HeaderFields{5, "Bob"}));
  EXPECT_FALSE(ParsePublicHeader("}[} ~Node~  @ x@}]} |Bob| : ", got));
  // Without its closing "|" a public header is refused, whereas the private header below is
  // accepted without its end.
  EXPECT_FALSE(ParsePublicHeader("}[} ~Node~  @ 5@}]} |Bob", got));
  // A private header without its end: the alias runs to the line's end.
  EXPECT_TRUE(ParsePrivateHeader("^Private^ Message from ~Node~ @ 3 -@ }Ann  ", got));
  EXPECT_EQ(got, (HeaderFields{3, "Ann"}));
}

TEST(LineShapes, ClassifiesWhatNodesSend) {
  struct Case {
    std::vector<std::string> lines;
    MessageKind kind;
    // Zero for the kinds that yield no node number; `alias` is likewise filled for public and
    // private headers only.
    int node;
    std::string alias;
  };
  const Case cases[] = {
      {{PublicHeader(5, "Bob"), "hi", "there"}, MessageKind::kPublic, 5, "Bob"},
      {{PublicHeader(12, "B|o b")}, MessageKind::kPublic, 12, "B|o b"},
      {{"}[} ~Node~  @ 5@}]} |Bob| :"}, MessageKind::kPublic, 5, "Bob"},  // trailing blank trimmed
      {{ActionLine(5, "Bob hugs Sue")}, MessageKind::kAction, 5, ""},
      {{CompanionLine({"7", "Sally", "hello"})}, MessageKind::kCompanion, 0, ""},
      {{PrivateHeader(3, "Ann"), "who?"}, MessageKind::kPrivate, 3, "Ann"},
      {{NetworkHeader("IRC", "alice"), "hi"}, MessageKind::kFromNetwork, 0, ""},
      {{NetworkActionLine("Board Two", "Sue waves")}, MessageKind::kFromNetwork, 0, ""},
      {{SysopLine("Closing at ten.")}, MessageKind::kSysop, 0, ""},
      {{SysopLine("Closing at ten."), "a second line"}, MessageKind::kOther, 0, ""},
      {{"Bob (node 5) winks at you"}, MessageKind::kOther, 0, ""},
      {{"}[} ~Node~  @ x@}]} |Bob| : "}, MessageKind::kOther, 0, ""},
      {{}, MessageKind::kOther, 0, ""},
  };
  for (const Case& c : cases) {
    MessageParts m = ClassifyMessage(c.lines);
    // front() on an empty vector is undefined, and one case has no lines.
    std::string first = c.lines.empty() ? "(empty)" : c.lines.front();
    EXPECT_EQ(m.kind, c.kind) << first;
    EXPECT_EQ(m.node, c.node) << first;
    EXPECT_EQ(m.alias, c.alias) << first;
  }
  MessageParts pub = ClassifyMessage({PublicHeader(5, "Bob"), "hi", "there"});
  // The header line is not among the texts, while an action's text is taken out of its single
  // line.
  EXPECT_EQ(pub.texts, (std::vector<std::string>{"hi", "there"}));
  EXPECT_EQ(ClassifyMessage({ActionLine(5, "Bob hugs Sue")}).texts.front(), "Bob hugs Sue");
}

TEST(LineShapes, NetworkHeaderWithLongNamesFitsOneRow) {
  // Shown: "[ Net " + board + "] " + speaker + " : ".
  auto shown = [](const std::string& header) {
    std::string visible;
    for (char c : header)
      if (std::string("}~@|").find(c) == std::string::npos) visible += c;
    return visible;
  };
  const std::string board(40, 'b'), nick(40, 'n');
  // 6 + 35 + 2 + 34 + 3 = 80 columns: both names give way, the board losing 5 characters and the
  // speaker 6.
  EXPECT_EQ(shown(NetworkHeader(board, nick)),
            "[ Net " + std::string(35, 'b') + "] " + std::string(34, 'n') + " : ");
  EXPECT_EQ(shown(NetworkHeader("Board Two", nick)),
            "[ Net Board Two] " + nick + " : ");  // fits: nothing cut
  // "[ Net ", "] " and "Sue" make 11, the uncut board 40 and " : " 3: at 54 columns nothing is
  // cut.
  EXPECT_EQ(shown(NetworkHeader(board, "Sue")).size(), 11u + 40 + 3);
}

// A caller whose drop file gives no town is listed without a dangling
// "From"; the file keeps its format.
TEST(LineShapes, TheListingLeavesOutFromWithoutATown) {
  EXPECT_EQ(PresenceLine(5, "Bob", ""), "|Node:| 5 ^-^ Bob @From@ ");
  EXPECT_EQ(PresenceShown(PresenceLine(5, "Bob", "")), "|Node:| 5 ^-^ Bob");
  // A town of blanks counts as no town.
  EXPECT_EQ(PresenceShown(PresenceLine(5, "Bob", "  ")), "|Node:| 5 ^-^ Bob");
  EXPECT_EQ(PresenceShown(PresenceLine(5, "Bob", "Springfield")),
            "|Node:| 5 ^-^ Bob @From@ Springfield");
  EXPECT_EQ(PresenceShown("a line of another program"), "a line of another program");
}

}  // namespace
}  // namespace gabline
