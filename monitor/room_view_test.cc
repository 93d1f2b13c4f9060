/*
 * Drives the view as its loop would: facts in, keys in, then requests, the selection and the drawn
 * lines looked at. No terminal or socket is needed. The tests cover choosing a node, the questions
 * before sending back or banning, an account that may only look, and how the parts share screens
 * of different heights.
 */
#include "monitor/room_view.h"

#include <gtest/gtest.h>

namespace gabline {
namespace {

// Built from a list of characters, because a string made from a literal would end at the leading
// zero byte.
const std::string kUp{'\0', 72};
const std::string kDown{'\0', 80};

RoomFacts Room(int nodes) {
  RoomFacts room;
  for (int i = 1; i <= nodes; ++i) {
    NodeFacts n;
    // Even numbers only, so a node's number is never its index and a mix-up of the two shows in
    // the tests.
    n.node = i * 2;
    n.present = true;
    n.alias = "Caller" + std::to_string(i * 2);
    n.live = true;
    n.status.name = "Name " + std::to_string(i * 2);
    room.nodes.push_back(n);
  }
  return room;
}

std::vector<ViewLine> Screen(RoomView& view, int rows, int width = 80) {
  TableFrame frame;
  frame.width = width;
  int row = 0, col = 0;
  // The cursor place is thrown away; these tests look at text and style alone.
  return view.Lines(frame, rows, row, col);
}

std::string Selected(const std::vector<ViewLine>& lines) {
  for (const ViewLine& line : lines)
    if (line.style == ViewStyle::kSelected) return line.text;
  return "";
}

TEST(RoomView, NumbersAndCursorKeysChooseAndEnterAttaches) {
  RoomView view(true, "/srv/gabline");
  view.SetFacts(Room(6));  // nodes 2, 4, ... 12
  EXPECT_EQ(view.SelectedNode(), 2);
  view.Key(kDown);
  view.Key(kDown);
  EXPECT_EQ(view.SelectedNode(), 6);
  // There is no node 1, so the first digit leaves the selection on node 6, and the second
  // completes 10.
  view.Key("1");
  view.Key("0");
  EXPECT_EQ(view.SelectedNode(), 10);
  view.Key(kUp);
  EXPECT_EQ(view.SelectedNode(), 8);
  const ViewRequest attach = view.Key("\r");
  EXPECT_EQ(attach.kind, ViewRequest::kAttach);
  EXPECT_EQ(attach.node, 8);
  // The selection stays on its node when the room changes around it.
  RoomFacts fewer = Room(6);
  // Removing node 2 moves node 8 from index 3 to index 2, so a kept index would land on node 10.
  fewer.nodes.erase(fewer.nodes.begin());
  view.SetFacts(fewer);
  EXPECT_EQ(view.SelectedNode(), 8);
  EXPECT_EQ(view.Key("q").kind, ViewRequest::kQuit);
}

TEST(RoomView, SendBackAndBanAskFirstTimeAndSayDoNot) {
  RoomView view(true, "/srv/gabline");
  view.SetFacts(Room(3));
  view.Key(kDown);
  EXPECT_EQ(view.Key("k").kind, ViewRequest::kNone);
  std::vector<ViewLine> lines = Screen(view, 25);
  // The question takes the message row, second from the bottom: index 23 of 25 rows.
  EXPECT_NE(lines[23].text.find("Send Caller4 (node 4) back to the BBS? (Y/N)"), std::string::npos);
  // A "no" closes the question, which is why K has to be pressed again before "y" counts.
  EXPECT_EQ(view.Key("n").kind, ViewRequest::kNone);
  view.Key("K");
  const ViewRequest back = view.Key("y");
  EXPECT_EQ(back.kind, ViewRequest::kSendBack);
  EXPECT_EQ(back.node, 4);
  view.Key("b");
  EXPECT_EQ(view.Key("Y").kind, ViewRequest::kBan);
  EXPECT_EQ(view.Key("+").kind, ViewRequest::kMoreTime);
  EXPECT_EQ(view.Key("-").kind, ViewRequest::kLessTime);

  view.Key("s");
  // The extra "x" is there for the erase key to take off again.
  for (char c : std::string("Closing at ten!x")) view.Key(std::string(1, c));
  view.Key("\x7f");
  const ViewRequest say = view.Key("\r");
  EXPECT_EQ(say.kind, ViewRequest::kSay);
  EXPECT_EQ(say.text, "Closing at ten!");
  view.Key("s");
  view.Key("x");
  view.Key("\x1b");
  // Enter would have returned kSay, or nothing, had the line still been open.
  EXPECT_EQ(view.Key("\r").kind, ViewRequest::kAttach);  // ESC said nothing
}

TEST(RoomView, AnotherAccountMayLookButNotAct) {
  RoomView view(false, "/srv/gabline");
  view.SetFacts(Room(2));
  for (const char* key : {"k", "b", "+", "-", "s"}) {
    // For k, b and s this shows more than the missing request: no question may open either, or it
    // would cover the refusal on the message row.
    EXPECT_EQ(view.Key(key).kind, ViewRequest::kNone) << key;
    const std::vector<ViewLine> lines = Screen(view, 24);
    EXPECT_NE(lines[22].text.find("Only the door's account"), std::string::npos) << key;
  }
  RoomFacts partial = Room(1);
  // Even attaching, which needs no rights, is refused for a node that is not live.
  partial.nodes[0].live = false;
  view.SetFacts(partial);
  EXPECT_EQ(view.Key("\r").kind, ViewRequest::kNone);
}

TEST(RoomView, TheNodesScrollAndEveryPartFitsTheScreen) {
  RoomView view(true, "/srv/gabline");
  RoomFacts room = Room(40);
  room.bridges.push_back({99, "#gabline", {true, 9, 0, "irc.test:6667", "#gabline", 0, {}, ""}});
  room.recent_on = true;
  for (int i = 0; i < 30; ++i) room.recent.push_back("line " + std::to_string(i));
  view.SetFacts(room);
  // With one bridge and recent lines on, these heights leave 14, 15 and 40 node rows, so the 40
  // nodes scroll on the first two and just fit on the last.
  for (int rows : {24, 25, 50}) {
    const std::vector<ViewLine> lines = Screen(view, rows);
    ASSERT_EQ(int(lines.size()), rows);
    EXPECT_EQ(lines.back().text.rfind("Enter/0-9 attach", 0), 0u);
    EXPECT_EQ(lines[0].text.rfind("Gabline: the room of /srv/gabline", 0), 0u);
    for (const ViewLine& line : lines) EXPECT_LE(line.text.size(), 80u) << line.text;
  }
  // The last node chosen: the rows scroll to show it.
  view.Key(std::string{'\0', 79});  // END
  // Drawing is what scrolls: the key only moved the selection to index 39, and Lines then starts
  // the list at index 26.
  EXPECT_NE(Selected(Screen(view, 24)).find("Caller80"), std::string::npos);
  const std::vector<ViewLine> scrolled = Screen(view, 24);
  // The title names the part shown, here nodes 27-40 of 40; these are positions in the list, not
  // node numbers.
  EXPECT_NE(scrolled[0].text.find("of 40"), std::string::npos) << scrolled[0].text;
  // On 80x50 the recent lines below get the rows the nodes leave.
  RoomFacts small = room;
  small.nodes.resize(3);
  view.SetFacts(small);
  const std::vector<ViewLine> tall = Screen(view, 50);
  int recent = 0;
  for (const ViewLine& line : tall) recent += line.text.rfind("line ", 0) == 0 ? 1 : 0;
  EXPECT_GT(recent, 25);
}

}  // namespace
}  // namespace gabline
