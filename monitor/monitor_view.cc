/*
 * Runs the sysop's live view of the room as one loop that waits on the node connections, the
 * terminal and a watch on the door directory. A look at the directory settles which sockets are
 * followed, and each draw combines that look with what the live nodes have said. Keys go to the
 * view, which answers with a request the loop carries out, telling the sysop and the sysop log how
 * it went. The steps meet in a dirty flag and a few due times on the monotonic clock: handlers set
 * them, the wait is cut to the earliest, and the next pass acts on them.
 */
#include "monitor/monitor_view.h"

#include <algorithm>
#include <cstring>

#include "door/real_platform.h"
#include "monitor/node_watches.h"
#include "monitor/room_actions.h"
#include "monitor/room_facts.h"
#include "monitor/room_view.h"
#include "nodes/line_text.h"
#include "nodes/node_session.h"
#include "session/sysop_log.h"
#include "sys/dir_watch.h"
#include "sys/door_error.h"
#include "sys/event_wait.h"
#include "sys/monitor_peer.h"
#include "sys/path_access.h"
#include "sys/view_terminal.h"

namespace gabline {
namespace {

// After a change in the directory the view looks again this much later, so
// a burst of changes (a node joining writes several files) costs one look.
constexpr int64_t kLookDelayMs = 150;
// Sockets nobody answered on are tried again this often, in case a
// notification was missed.
constexpr int64_t kRetryMs = 60000;

// The door directory as the title names it.
std::string ShownPath(const std::string& dir) {
  std::string path = AbsolutePathOf(dir);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "node 3 (Bob Smith, alias Bob)" for the sysop log.
std::string Named(const RoomFacts& room, int node) {
  for (const NodeFacts& n : room.nodes) {
    if (n.node != node) continue;
    std::string who = "node " + std::to_string(node) + " (" + ShownField(n.status.name);
    if (!n.alias.empty()) who += ", alias " + ShownField(n.alias);
    return who + ")";
  }
  // A node no longer among the facts is still logged, by its number alone.
  return "node " + std::to_string(node);
}

// The pointer leads into `room`, so it must not be kept past a change to that vector.
const NodeFacts* FindNode(const RoomFacts& room, int node) {
  for (const NodeFacts& n : room.nodes)
    if (n.node == node) return &n;
  return nullptr;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

class ViewLoop {
 public:
  ViewLoop(const std::string& dir, Clock& clock, ViewTerminal& terminal)
      : dir_(dir),
        clock_(clock),
        terminal_(terminal),
        platform_(clock, dir),
        door_(platform_.platform()),
        self_(door_),
        watch_(dir, WatchFor::kEveryChange),
        nodes_(dir, clock),
        view_(MonitorMayAct(dir), ShownPath(dir)) {
    door_.door_dir = dir;
    // What the sysop says is said as node 0, and logged so.
    door_.session.NodeNumber = 0;
  }

  int Run();

 private:
  void Look();
  void Draw();
  int WaitMs();
  void TakeDirectoryNews();
  // Carries out what a key asked; false to leave.
  bool Do(const ViewRequest& request);
  void Attach(int node);
  void SendKey(int node, const std::string& key, const std::string& done);
  void Ban(int node);
  void Say(const std::string& text);
  void Log(const std::string& text) { SysopLog(door_, "Sysop's view: " + text); }

  const std::string dir_;
  Clock& clock_;
  ViewTerminal& terminal_;
  // platform_, door_ and self_ must stay in this order: members are built as declared, and each of
  // these is made from the one before.
  RealPlatform platform_;
  Door door_;
  NodeSession self_;
  InotifyDirWatch watch_;
  NodeWatches nodes_;
  RoomView view_;
  DirectoryLook look_;
  // Monotonic time of the planned look, or -1 when none is planned.
  int64_t look_due_ms_ = -1;
  int64_t retry_due_ms_ = 0;
  // Starts true so that the first pass of Run draws before it waits, which also gives
  // redraw_due_ms_ its first real value.
  bool dirty_ = true;
  // What the screen shows was drawn for this minute of the clock and of
  // every idle time, until then.
  int64_t redraw_due_ms_ = -1;
};

void ViewLoop::Look() {
  look_ = LookAtDirectory(*door_.io.fs, dir_);
  nodes_.Follow(look_.sockets);
  // A look made early, after an attach or a retry, also stands in for the one that was planned.
  look_due_ms_ = -1;
  dirty_ = true;
}

void ViewLoop::Draw() {
  const int64_t now_ms = clock_.MonotonicMs();
  // The facts change only here, so the actions that read view_.facts() work on the room as it was
  // last drawn.
  view_.SetFacts(CombineFacts(look_, nodes_.Live(), nodes_.unreachable()));
  TableFrame frame;
  frame.width = terminal_.cols();
  frame.now_ms = now_ms;
  frame.now = clock_.Now();
  int cursor_row = 0, cursor_col = 0;
  terminal_.Draw(view_.Lines(frame, terminal_.rows(), cursor_row, cursor_col), cursor_row,
                 cursor_col);
  dirty_ = false;
  // The next change the clock alone makes: the title's minute, or some
  // caller's idle time reaching its next whole minute.
  int64_t due = now_ms + (60 - frame.now.second) * 1000;
  for (const NodeFacts& node : view_.facts().nodes) {
    if (!node.live) continue;
    const int idle = IdleSecondsNow(node, now_ms);
    // A caller idle for 130 seconds is 10 into a minute and falls due in 50; one at exactly 120
    // falls due in 60.
    due = std::min(due, now_ms + (60 - idle % 60) * 1000);
  }
  redraw_due_ms_ = due;
}

int ViewLoop::WaitMs() {
  const int64_t now = clock_.MonotonicMs();
  int64_t due = std::min(redraw_due_ms_, retry_due_ms_);
  if (look_due_ms_ >= 0) due = std::min(due, look_due_ms_);
  // A due time already past gives 0, so the wait ends at once instead of getting a negative time.
  // The upper bound keeps the cast within an int.
  int ms = int(std::clamp<int64_t>(due - now, 0, 60000));
  const int keys = terminal_.NextDeadlineMs();
  if (keys >= 0) ms = std::min(ms, keys);
  return ms;
}

void ViewLoop::TakeDirectoryNews() {
  std::vector<std::string> names;
  bool overflow = false;
  if (!watch_.DrainMatching(NameConcernsTheRoom, names, overflow)) return;
  for (const std::string& name : names)
    if (int node = NodeOfSocketName(name); node > 0) nodes_.Retry(node);
  // The delay runs from the first change and later ones do not push it back, so steady changes
  // cannot put the look off for good: changes at 0, 100 and 140 ms give one look at 150.
  if (look_due_ms_ < 0) look_due_ms_ = clock_.MonotonicMs() + kLookDelayMs;
}

void ViewLoop::Attach(int node) {
  Log("attached to " + Named(view_.facts(), node));
  // Today's gabline MONITOR n, run as its own process on this terminal.
  const int code = terminal_.RunAside(dir_, {"MONITOR", std::to_string(node)});
  view_.Tell(code == 0 ? "Back from node " + std::to_string(node) + "."
                       : "Node " + std::to_string(node) + " could not be attached.",
             code != 0);
  // What the nodes said meanwhile waits in their sockets.
  nodes_.ServeAll();
  // The directory may have changed while the other process had the terminal, so this looks at once
  // and does not wait for the watch.
  Look();
}

// `done` words the outcome for both the log and the screen, as in "Node 3: 5 more minutes." A key
// that is not taken is reported and not sent again.
void ViewLoop::SendKey(int node, const std::string& key, const std::string& done) {
  if (!nodes_.SendKey(node, key)) {
    view_.Tell("Node " + std::to_string(node) + " did not take the key.", true);
    Log("could not reach " + Named(view_.facts(), node) + " to " + done);
    return;
  }
  Log(done + ": " + Named(view_.facts(), node));
  view_.Tell("Node " + std::to_string(node) + ": " + done + ".");
}

void ViewLoop::Ban(int node) {
  const NodeFacts* facts = FindNode(view_.facts(), node);
  // The node may have left the facts by now; then there is no name to ban and nothing is done.
  if (facts == nullptr) return;
  const std::string who = Named(view_.facts(), node);
  BanWritten written;
  const Status banned = BanNames(door_, {facts->status.name, facts->alias}, written);
  if (banned.ok()) {
    std::string what = written.added.empty() ? "already listed in " + written.file
                                             : Joined(written.added) + " added to " + written.file;
    if (written.settings_changed) what += " (GABLINE.INI now names it as BannedNames)";
    if (!written.skipped.empty()) what += "; not added: " + Joined(written.skipped);
    Log("banned " + who + ": " + what);
    view_.Tell("Banned: " + what + ".");
  } else {
    Log("could not write the ban of " + who + ": " + banned.text());
    view_.Tell("The ban could not be written: " + banned.text(), true);
  }
  // Sent back either way: the sysop wants the caller out now.
  SendKey(node, BannedKey(), "sent back as banned");
}

void ViewLoop::Say(const std::string& text) {
  // A DoorError is caught here so that a failed message costs the sysop a notice and not the whole
  // view.
  try {
    SayToRoom(self_, text);
  } catch (const DoorError& e) {
    Log("could not say \"" + text + "\" to the room: " + e.what());
    view_.Tell(std::string("Not said: ") + e.what(), true);
    return;
  }
  Log("said to the room: " + text);
  view_.Tell("Said to the room.");
}

bool ViewLoop::Do(const ViewRequest& request) {
  switch (request.kind) {
    case ViewRequest::kQuit:
      return false;
    case ViewRequest::kAttach:
      Attach(request.node);
      break;
    case ViewRequest::kSendBack:
      SendKey(request.node, SendBackKey(), "sent back to the BBS");
      break;
    case ViewRequest::kMoreTime:
      SendKey(request.node, MoreTimeKey(), "5 more minutes");
      break;
    case ViewRequest::kLessTime:
      SendKey(request.node, LessTimeKey(), "5 minutes less");
      break;
    case ViewRequest::kBan:
      Ban(request.node);
      break;
    case ViewRequest::kSay:
      Say(request.text);
      break;
    case ViewRequest::kNone:
      break;
  }
  return true;
}

int ViewLoop::Run() {
  Look();
  // Why the room looks empty, where the directory says.
  if (look_.error != 0)
    view_.Tell(std::string("The door directory cannot be read: ") + std::strerror(look_.error),
               true);
  else if (look_.sockets.empty())
    view_.Tell("No node runs here yet: the directory holds no monitor socket (MON<n>.SCK).");
  // Must follow the first Look, which is what tells nodes_ the sockets to follow.
  nodes_.AwaitFirstWords(500);
  retry_due_ms_ = clock_.MonotonicMs() + kRetryMs;
  for (;;) {
    const int64_t now = clock_.MonotonicMs();
    if (look_due_ms_ >= 0 && now >= look_due_ms_) Look();
    if (now >= retry_due_ms_) {
      // Goes over the sockets of the last look; the Look after it picks up any that appeared
      // without a notification.
      for (int node : look_.sockets) nodes_.Retry(node);
      Look();
      retry_due_ms_ = now + kRetryMs;
    }
    if (now >= redraw_due_ms_ || terminal_.TakeResized()) dirty_ = true;
    if (dirty_) Draw();

    std::vector<WaitOn> items = nodes_.Handles();
    // Node handles come first, then the terminal at index `watches` and the directory at `watches`
    // + 1; the code after the wait relies on that order. With three node handles these are 3 and
    // 4.
    const size_t watches = items.size();
    items.push_back(WaitOn{terminal_.Handle(), true, false});
    items.push_back(WaitOn{watch_.Handle(), true, false});
    DefaultEventWait().Wait(items, WaitMs());

    if (items[watches + 1].ready) TakeDirectoryNews();
    if (nodes_.Serve(std::vector<WaitOn>(items.begin(), items.begin() + long(watches))))
      dirty_ = true;
    // Called on every pass, ready or not, because the wait may have ended on the terminal's own
    // deadline with nothing new to read.
    terminal_.Service();
    // Waiting keys are worked off before the next draw, so a burst of them costs one redraw.
    while (terminal_.KeyWaiting()) {
      dirty_ = true;
      if (!Do(view_.Key(terminal_.ReadKey()))) return 0;
    }
    // Tested after the key loop, so keys typed just before the input ended still count.
    if (terminal_.InputEnded()) return 0;
  }
}

}  // namespace

int RunRoomView(const std::string& dir, Clock& clock) {
  std::unique_ptr<ViewTerminal> terminal = ViewTerminal::Open(clock);
  // The negative code lets RunMonitorCommand print the list instead.
  if (!terminal) return -1;
  int code = 0;
  {
    // The loop holds a reference to the terminal, so the inner block destroys it, with its node
    // connections, before the terminal is shut down.
    ViewLoop loop(dir, clock, *terminal);
    code = loop.Run();
  }
  terminal->Shutdown();
  return code;
}

}  // namespace gabline
