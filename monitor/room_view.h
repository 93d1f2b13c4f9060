// The sysop's view of the room as a screen and its keys, apart from the
// terminal and the sockets (monitor/monitor_view.h runs it): the rows of the
// nodes (scrolling when they do not fit), of the bridges and of the recent
// lines, a line for messages and questions, and the key help. A key either
// moves the selection or asks the loop to do something.
#pragma once

#include <string>
#include <vector>

#include "monitor/room_facts.h"
#include "monitor/room_table.h"
#include "sys/view_terminal.h"

namespace gabline {

// What a key asks the view's loop to do.
struct ViewRequest {
  enum Kind { kNone, kAttach, kSendBack, kMoreTime, kLessTime, kBan, kSay, kQuit };
  Kind kind = kNone;
  int node = 0;      // the selected node
  std::string text;  // kSay: the line
};

class RoomView {
 public:
  // `may_act`: this account may send callers back, ban and say a line
  // (sys/monitor_peer.h MonitorMayAct); `place` names the door directory
  // in the title.
  RoomView(bool may_act, std::string place) : may_act_(may_act), place_(std::move(place)) {}

  // The room as it is now; the selection stays on its node.
  void SetFacts(RoomFacts facts);
  const RoomFacts& facts() const { return facts_; }
  // The node rows selected, 0 when there is none.
  int SelectedNode() const;

  // Takes one key (the door's key-string form).
  ViewRequest Key(const std::string& key);
  // A line on the message row (what an action did, or why it did not).
  void Tell(std::string text, bool alert = false);

  // The screen for a terminal `frame.width` wide and `rows` high; where the
  // cursor goes (row 0: hidden).
  std::vector<ViewLine> Lines(const TableFrame& frame, int rows, int& cursor_row, int& cursor_col);

 private:
  enum class Asking { kNothing, kSendBack, kBan, kSay };
  ViewRequest Answer(const std::string& key);
  ViewRequest Typed(const std::string& key);
  void Select(int index);
  void SelectNumber();
  // A request for the selected node, or a message why there is none.
  ViewRequest ForSelected(ViewRequest::Kind kind);
  std::string Question() const;

  const bool may_act_;
  const std::string place_;
  RoomFacts facts_;
  int selected_ = 0;    // index into facts_.nodes
  int top_ = 0;         // the first node row shown
  int page_ = 1;        // node rows shown at once, as last drawn
  std::string digits_;  // a node number being typed
  Asking asking_ = Asking::kNothing;
  int asked_node_ = 0;
  std::string typed_;  // the line being said
  std::string message_;
  bool message_alert_ = false;
};

}  // namespace gabline
