/*
 * Holds the state of the live view and turns keys into requests, without carrying out a request
 * itself. SetFacts replaces the room, Key moves the selection or returns what to do, and Lines
 * draws the result. While a question is open, Key hands all input to Answer or Typed, so the
 * selection cannot move away from the caller being asked about. Lines also changes state: it
 * scrolls the list and records the page size that the paging keys use, so those follow the last
 * drawing.
 */
#include "monitor/room_view.h"

#include <algorithm>

#include "nodes/line_shapes.h"
#include "terminal/scan_codes.h"
#include "terminal/text.h"

namespace gabline {
namespace {

constexpr char kEnter = '\r';
constexpr char kEsc = '\x1b';
constexpr char kCtrlC = 3;
constexpr const char* kHelp =
    "Enter/0-9 attach  K send back  +/- 5 min  B ban  S say to all  Q quit";
constexpr const char* kNotYours = "Only the door's account (or root) may act on the room.";

// An extended key is two bytes, a zero and then the scan code. The size is checked first, so
// shorter strings are never read past their end.
bool IsExtended(const std::string& key, int scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == scan;
}

bool IsErase(const std::string& key) { return key == "\b" || key == "\x7f"; }

// A caller's name for the questions: the alias, else the name, else the node.
std::string Who(const NodeFacts& node) {
  std::string who = ShownField(node.alias);
  // The real name is a fallback for an empty alias, and is used only from a live status.
  if (who.empty() && node.live) who = ShownField(node.status.name);
  return (who.empty() ? "the caller" : who) + " (node " + std::to_string(node.node) + ")";
}

}  // namespace

void RoomView::SetFacts(RoomFacts facts) {
  // The node number is read before the facts are replaced, since an index means nothing in the new
  // list. If that node is gone, the selection falls back to the first row.
  const int node = SelectedNode();
  facts_ = std::move(facts);
  selected_ = 0;
  for (size_t i = 0; i < facts_.nodes.size(); ++i)
    if (facts_.nodes[i].node == node) selected_ = int(i);
  // A question about a caller who has left is no question any more.
  if ((asking_ == Asking::kSendBack || asking_ == Asking::kBan) && SelectedNode() != asked_node_) {
    // Without this, a "y" typed for the caller who left would still return a request for that node
    // number. A line being typed for the whole room is not tied to a caller and stays open.
    asking_ = Asking::kNothing;
    Tell("Node " + std::to_string(asked_node_) + " has left.");
  }
}

int RoomView::SelectedNode() const {
  // Node 0 stands for "nobody", the same value that ViewRequest starts with.
  if (facts_.nodes.empty()) return 0;
  return facts_.nodes[size_t(std::clamp(selected_, 0, int(facts_.nodes.size()) - 1))].node;
}

void RoomView::Tell(std::string text, bool alert) {
  message_ = std::move(text);
  message_alert_ = alert;
}

void RoomView::Select(int index) {
  if (facts_.nodes.empty()) return;
  // Clamping lets the arrow and paging keys pass any index: a page up from row 2 stops at row 0
  // instead of wrapping round.
  selected_ = std::clamp(index, 0, int(facts_.nodes.size()) - 1);
}

void RoomView::SelectNumber() {
  // Key leaves one to three digits here, so std::stoi has something to read and cannot overflow.
  // Leading zeros do no harm: "05" finds node 5.
  const int wanted = std::stoi(digits_);
  for (size_t i = 0; i < facts_.nodes.size(); ++i) {
    if (facts_.nodes[i].node != wanted) continue;
    selected_ = int(i);
    Tell("");
    return;
  }
  // The selection stays where it was, so the first digit of a longer number does not lose it.
  Tell("No caller on node " + digits_ + ".");
}

ViewRequest RoomView::ForSelected(ViewRequest::Kind kind) {
  // The refusals run from general to particular: an empty room, then a node that is not live, then
  // an account that may not act. Each leaves a message and returns kNone. The first check also
  // protects the index below it.
  if (facts_.nodes.empty()) {
    Tell("No caller is in the room.");
    return {};
  }
  const NodeFacts& node = facts_.nodes[size_t(selected_)];
  if (!node.live) {
    Tell("Node " + std::to_string(node.node) + " cannot be reached from this account.", true);
    return {};
  }
  // Attaching is open to every account that can reach the node; the other kinds need may_act_.
  if (kind != ViewRequest::kAttach && !may_act_) {
    Tell(kNotYours, true);
    return {};
  }
  return ViewRequest{kind, node.node, ""};
}

std::string RoomView::Question() const {
  const NodeFacts* node = nullptr;
  // Looked up by number in the present facts, because the index may have changed since the
  // question was asked.
  for (const NodeFacts& n : facts_.nodes)
    if (n.node == asked_node_) node = &n;
  const std::string who = node != nullptr ? Who(*node) : "node " + std::to_string(asked_node_);
  switch (asking_) {
    case Asking::kSendBack:
      return "Send " + who + " back to the BBS? (Y/N)";
    case Asking::kBan:
      return "Ban " + who + " from the chat and send the caller back? (Y/N)";
    case Asking::kSay:
      return "Say to the room (Enter says it, ESC does not): " + typed_;
    default:
      return "";
  }
}

ViewRequest RoomView::Answer(const std::string& key) {
  const Asking asked = asking_;
  // Closed before the key is judged, so any key ends the question. Everything but y or Y means no,
  // Enter included.
  asking_ = Asking::kNothing;
  if (key != "y" && key != "Y") {
    Tell("Nothing done.");
    return {};
  }
  Tell("");
  return ViewRequest{asked == Asking::kBan ? ViewRequest::kBan : ViewRequest::kSendBack,
                     asked_node_, ""};
}

ViewRequest RoomView::Typed(const std::string& key) {
  if (key.size() == 1 && key[0] == kEnter) {
    asking_ = Asking::kNothing;
    // A line of nothing but blanks counts as empty and is not sent.
    const std::string text = TrimBlanks(typed_);
    typed_.clear();
    if (text.empty()) {
      Tell("Nothing said.");
      return {};
    }
    Tell("");
    // Node 0, since the line goes to the room and not to one caller.
    return ViewRequest{ViewRequest::kSay, 0, text};
  }
  if (key.size() == 1 && (key[0] == kEsc || key[0] == kCtrlC)) {
    asking_ = Asking::kNothing;
    typed_.clear();
    Tell("Nothing said.");
  } else if (IsErase(key)) {
    // Erasing on an empty line does nothing and does not leave the prompt.
    if (!typed_.empty()) typed_.pop_back();
  } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) > 31 && key[0] != 127 &&
             typed_.size() < size_t(kMessageWidth)) {
    // Takes single printable bytes, CP437 letters above 127 among them, until the line is
    // kMessageWidth long. Two-byte cursor keys and further characters are dropped without a
    // message.
    typed_ += key;
  }
  return {};
}

ViewRequest RoomView::Key(const std::string& key) {
  // An empty key changes nothing: an open question and a half-typed number both stay.
  if (key.empty()) return {};
  if (asking_ == Asking::kSay) return Typed(key);
  if (asking_ != Asking::kNothing) return Answer(key);
  const bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
  // Any other key ends the number, so the next digit starts a new one.
  if (!digit) digits_.clear();
  if (digit) {
    // Each digit selects at once: "1" then "0" tries node 1 and then node 10. A fourth digit
    // begins a new number. A lone "0" is kept without a lookup, as it may be a leading zero.
    if (digits_.size() >= 3) digits_.clear();
    digits_ += key;
    if (digits_ != "0") SelectNumber();
    return {};
  }
  if (IsExtended(key, kScanUp)) {
    Select(selected_ - 1);
  } else if (IsExtended(key, kScanDown)) {
    Select(selected_ + 1);
  } else if (IsExtended(key, kScanPageUp)) {
    Select(selected_ - page_);
  } else if (IsExtended(key, kScanPageDown)) {
    Select(selected_ + page_);
  } else if (IsExtended(key, kScanHome)) {
    Select(0);
  } else if (IsExtended(key, kScanEnd)) {
    Select(int(facts_.nodes.size()) - 1);
  } else if (key.size() == 1) {
    switch (key[0]) {
      case kEnter:
        return ForSelected(ViewRequest::kAttach);
      case '+':
        return ForSelected(ViewRequest::kMoreTime);
      case '-':
        return ForSelected(ViewRequest::kLessTime);
      case 'k':
      case 'K':
      case 'b':
      case 'B':
        // Used only for its checks, so no question is asked that could not be carried out. The
        // request is dropped apart from its node; the real one comes from Answer after a yes.
        if (ViewRequest r = ForSelected(ViewRequest::kSendBack); r.kind != ViewRequest::kNone) {
          asking_ = (key[0] == 'k' || key[0] == 'K') ? Asking::kSendBack : Asking::kBan;
          asked_node_ = r.node;
        }
        return {};
      case 's':
      case 'S':
        // Checked here because saying a line needs no selected caller and so does not pass through
        // ForSelected.
        if (!may_act_) {
          Tell(kNotYours, true);
          return {};
        }
        asking_ = Asking::kSay;
        typed_.clear();
        return {};
      case 'q':
      case 'Q':
      case kCtrlC:
        return ViewRequest{ViewRequest::kQuit, 0, ""};
      default:
        break;
    }
  }
  return {};
}

std::vector<ViewLine> RoomView::Lines(const TableFrame& frame, int rows, int& cursor_row,
                                      int& cursor_col) {
  std::vector<ViewLine> lines;
  cursor_row = 0;
  cursor_col = 0;
  const std::string clock = TwoDigits(frame.now.hour) + ":" + TwoDigits(frame.now.minute);
  std::string title = "Gabline: the room of " + place_;
  const int width = std::max(frame.width, 20);
  // At 80 columns the title is cut to 72 characters and padded to 74, and the five of the clock
  // bring it to 79. That leaves at least two blanks before the clock.
  if (int(title.size()) > width - 8) title = title.substr(0, size_t(width - 8));
  title.resize(size_t(width - 6), ' ');
  lines.push_back({title + clock, ViewStyle::kTitle});
  lines.push_back({NodeHeading(frame), ViewStyle::kTitle});

  // The bottom: a blank line, the bridges, the recent lines' heading, the
  // message line and the key help; the node rows take what is left (at
  // least three), and the recent lines what the nodes leave.
  const int bridge_rows = facts_.bridges.empty() ? 0 : 2 + 2 * int(facts_.bridges.size());
  const int recent_head = facts_.recent_on ? 2 : 0;
  const int partial_rows = facts_.partial ? 1 : 0;
  // The two 2s are the title with the heading, and the message line with the key help. For 24 rows
  // with one bridge and recent lines on, 24 - 4 - 4 - 2 leaves 14 node rows.
  const int room = std::max(rows - 2 - 2 - bridge_rows - recent_head - partial_rows, 3);
  const int wanted = std::max(int(facts_.nodes.size()), 1);
  // At least 1 even in an empty room, so the paging keys always have a step to move by.
  page_ = std::min(wanted, room);
  // Scrolls no further than needed to bring the selected row into view. With 14 rows shown and
  // index 39 selected, top_ becomes 26. The clamp then pulls the list back when it has shrunk, so
  // no rows are wasted below its end.
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + page_) top_ = selected_ - page_ + 1;
  top_ = std::clamp(top_, 0, std::max(int(facts_.nodes.size()) - page_, 0));
  if (facts_.nodes.empty()) lines.push_back({"   (no caller)", ViewStyle::kNormal});
  for (int i = top_; i < top_ + page_ && i < int(facts_.nodes.size()); ++i) {
    const ViewStyle style = i == selected_ ? ViewStyle::kSelected : ViewStyle::kNormal;
    lines.push_back({NodeRow(facts_.nodes[size_t(i)], frame), style});
  }
  // Which of the nodes are shown, when not all fit: in the title.
  if (int(facts_.nodes.size()) > page_) {
    const std::string which = "nodes " + std::to_string(top_ + 1) + "-" +
                              std::to_string(top_ + page_) + " of " +
                              std::to_string(facts_.nodes.size()) + "  ";
    std::string& head = lines[0].text;
    head.replace(head.size() - 5 - which.size(), which.size(), which);
  }
  if (facts_.partial)
    lines.push_back({"Partial: this account cannot reach the nodes; rows from presence files.",
                     ViewStyle::kAlert});
  if (!facts_.bridges.empty()) {
    lines.push_back({"", ViewStyle::kNormal});
    lines.push_back({BridgeHeading(frame), ViewStyle::kTitle});
    for (const BridgeFacts& bridge : facts_.bridges) {
      const bool down = !bridge.running || !bridge.link.linked;
      for (std::string& row : BridgeRows(bridge, frame))
        lines.push_back({std::move(row), down ? ViewStyle::kAlert : ViewStyle::kNormal});
    }
  }
  if (facts_.recent_on) {
    lines.push_back({"", ViewStyle::kNormal});
    lines.push_back({"Recent public lines", ViewStyle::kTitle});
    // Counts the lines really made so far, so rows that nodes or bridges did not use go to the
    // recent lines. When not all of them fit, the end of the list is shown.
    const int left = std::max(rows - 2 - int(lines.size()), 0);
    const size_t shown = std::min(facts_.recent.size(), size_t(left));
    for (size_t i = facts_.recent.size() - shown; i < facts_.recent.size(); ++i)
      lines.push_back({ShownField(facts_.recent[i]), ViewStyle::kNormal});
  }
  // The message line and the key help stay at the bottom.
  if (int(lines.size()) > rows - 2) lines.resize(size_t(std::max(rows - 2, 0)));
  while (int(lines.size()) < rows - 2) lines.push_back({"", ViewStyle::kNormal});
  if (asking_ != Asking::kNothing) {
    const std::string question = Question();
    lines.push_back({question, ViewStyle::kAlert});
    // Screen rows count from 1, as 0 means a hidden cursor, so the size after adding the question
    // is its row. The column is one past the text, held at the right edge.
    cursor_row = int(lines.size());
    cursor_col = std::min(int(question.size()) + 1, width);
  } else {
    lines.push_back({message_, message_alert_ ? ViewStyle::kAlert : ViewStyle::kNormal});
  }
  lines.push_back({kHelp, ViewStyle::kTitle});
  return lines;
}

}  // namespace gabline
