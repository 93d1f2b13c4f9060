#include "door/line_edit.h"

#include <cstdlib>
#include <vector>

#include "display/display.h"
#include "display/status_line.h"
#include "door/terminal_io.h"
#include "door/time_limits.h"
#include "door/wait.h"
#include "terminal/video.h"

namespace gabline {
namespace {

constexpr int32_t kSecondsPerDay = 24 * 3600;
// The most rows one entry may wrap onto before it is ended as if Enter had
// been pressed.
constexpr size_t kMaxWrappedLines = 20;
constexpr char kEnter = '\r';
constexpr char kEsc = '\x1b';

bool IsErase(const std::string& key) {
  // Most Linux terminals and telnet clients send DEL (127) for Backspace.
  return key == "\b" || key == "\x7f";
}
// A byte above 127 reaches the editor only as a character the caller or the
// sysop typed (the channel and the console turn UTF-8 into CP437 and drop
// every other such byte).
bool IsText(const std::string& key) {
  return key.size() == 1 && uint8_t(key[0]) > 31 && uint8_t(key[0]) != 127;
}

// One call's working state besides the current line, which lives in
// KeyString so that the sysop chat and the shell can save and restore it.
class Editor {
 public:
  Editor(Door& door, int16_t maxLen, int16_t echoFore, int16_t echoBack, int16_t autoReturn,
         int16_t echo)
      : door_(door),
        max_len_(maxLen),
        echo_fore_(echoFore),
        echo_back_(echoBack),
        auto_return_(autoReturn == 1),
        echo_(echo == 1),
        start_col_(door.screen.CursorCol) {}

  void Erase();
  // Takes a text character; returns true when the entry is full and ends.
  bool Type(char c);
  // The whole entry: every wrapped row in order and the current line.
  std::string Entry() const {
    std::string all;
    for (const std::string& w : wrapped_) all += w;
    return all + line();
  }

 private:
  std::string& line() const { return door_.input.KeyString; }
  size_t Total() const { return wrapped_total_ + line().size(); }
  bool WrapFull() const { return wrapped_.size() >= kMaxWrappedLines; }
  void WordWrap();
  // Moves back one cell on both ends and blanks it (BS, blank, BS).
  void BackspaceOne();
  // Blanks the last column of `row`, where the last character typed is, and
  // puts the cursor there.
  void EraseLastColumn(int16_t row);
  void Echo(const std::string& text, int16_t row, int16_t col, int16_t newLine) {
    door_.screen.NoMarkupOnce = 1;
    ColorPrint(
        door_, text,
        {.fore = echo_fore_, .back = echo_back_, .row = row, .col = col, .newLine = newLine});
  }

  Door& door_;
  const int16_t max_len_;
  const int16_t echo_fore_;
  const int16_t echo_back_;
  const bool auto_return_;
  const bool echo_;
  const int16_t start_col_;
  std::vector<std::string> wrapped_;
  size_t wrapped_total_ = 0;

 public:
  bool full_rows = false;  // the wrapped-line table is full: the entry ends
};

void Editor::BackspaceOne() {
  ScreenState& screen = door_.screen;
  // The local model follows the session even with the display off, so the
  // tracked cursor moves back on both ends alike.
  int row = 0, col = 0;
  LocalBackspace(door_.local, row, col);
  screen.CursorRow = int16_t(row < 1 ? 1 : row > 23 ? 23 : row);
  screen.CursorCol = int16_t(col);
  // Sent with echo off too: it can erase characters of the prompt.
  if (door_.session.LocalMode == 0) door_.io.channel->ComSendString("\b \b");
  door_.local.GotoXY(screen.CursorRow, screen.CursorCol);
  door_.local.SetCursorVisible(true);
}

void Editor::EraseLastColumn(int16_t row) {
  ScreenState& screen = door_.screen;
  const int16_t col = LastColumn(door_);
  if (door_.session.AnsiOn == -1) {
    // A backspace cannot reach it (from column 1 it goes nowhere, and a
    // terminal holding a pending wrap goes back from column 80): the blank
    // is placed.
    Echo(" ", row, col, 0);
    MoveCursor(door_, {.row = row, .col = col});
  } else {
    // A plain terminal cannot go back up a row: only the model forgets it.
    door_.local.Put(row, col, ' ', door_.local.attr());
    screen.CursorRow = row;
    screen.CursorCol = col;
    door_.local.GotoXY(row, col);
  }
}

void Editor::Erase() {
  ScreenState& screen = door_.screen;
  if (!line().empty()) {
    if (echo_ && door_.session.AnsiOn == -1 && RowFull(door_)) {
      EraseLastColumn(screen.CursorRow);  // the row is full up to column 80
    } else if (echo_ && screen.CursorCol == 1 && screen.CursorRow > 1) {
      // A word longer than the row went on on this one: its last character
      // so far is at the end of the row above.
      EraseLastColumn(int16_t(screen.CursorRow - 1));
    } else {
      BackspaceOne();
    }
    line().pop_back();
  }
  if (line().empty() && !wrapped_.empty()) {
    // Back to the end of the row above, after its trailing blank.
    line() = wrapped_.back();
    wrapped_.pop_back();
    wrapped_total_ -= line().size();
    const int length = int(line().size());
    screen.CursorCol = int16_t(wrapped_.empty() ? length + start_col_ : length + 1);
    if (screen.CursorCol > 80) screen.CursorCol = 80;
    if (screen.CursorRow > 1) --screen.CursorRow;
    MoveCursor(door_, {.row = screen.CursorRow, .col = screen.CursorCol});
  }
}

bool Editor::Type(char c) {
  ScreenState& screen = door_.screen;
  screen.NoMarkupOnce = 1;
  if (max_len_ > 0 && !auto_return_ && Total() >= size_t(max_len_)) {
    // Full: the caller hears a bell and the character is dropped.
    ColorPrint(door_, "", {.beep = 1});
    return false;
  }
  if (echo_) ColorPrint(door_, std::string(1, c), {.fore = echo_fore_, .back = echo_back_});
  screen.NoMarkupOnce = 0;
  line() += c;
  if (screen.CursorCol >= 80) WordWrap();
  if (full_rows) return true;
  return max_len_ > 0 && auto_return_ && Total() >= size_t(max_len_);
}

void Editor::WordWrap() {
  const size_t blank = line().rfind(' ');
  if (blank == std::string::npos) return;  // a word longer than the row stays at column 80
  if (WrapFull()) {
    // A 21st wrapped row has no room in the table: the entry ends here as if
    // Enter had been pressed, so nothing typed is lost.
    full_rows = true;
    return;
  }
  ScreenState& screen = door_.screen;
  const std::string head = line().substr(0, blank + 1);
  const std::string tail = line().substr(blank + 1);
  wrapped_.push_back(head);
  wrapped_total_ += head.size();
  if (tail.empty()) {
    NewLines(door_, 1);  // the blank ended the row: nothing moves
  } else if (door_.session.AnsiOn == -1) {
    // Blanks over the tail end the row; the tail starts the next one.
    screen.CursorCol = int16_t(screen.CursorCol - int16_t(tail.size()));
    Echo(std::string(tail.size(), ' '), screen.CursorRow, screen.CursorCol, 1);
  } else {
    // A plain terminal cannot be placed: the tail is taken back with
    // backspaces.
    for (size_t k = 0; k < tail.size(); ++k) BackspaceOne();
    NewLines(door_, 1);
  }
  Echo(tail, 0, 0, 0);
  line() = tail;
}

int32_t SecondsSince(int32_t from, int32_t now) {
  int32_t elapsed = now - from;
  // A wait that spans midnight counts across it.
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

// The longest a pass waits: the checks count whole seconds.
constexpr int kPassWaitMs = 1000;

}  // namespace

void LineEdit(Door& door, const LineEditOptions& options) {
  const int16_t maxLen = int16_t(options.maxLen);
  const int32_t timeout = options.timeout;
  const int16_t echo = int16_t(options.echo);
  InputState& in = door.input;
  // The one-shot flag belongs to this call alone: a sysop chat or shell
  // opened from inside it must not take it.
  const bool no_newline = in.NoNewlineOnce == 1;
  in.NoNewlineOnce = 0;
  in.KeyString.clear();
  const int32_t start = SecondsSinceMidnight(door);
  in.LastKeyTime = start;
  int32_t drawn_slot = StatusSlotOf(start);
  const int32_t limit = std::abs(timeout);
  Editor editor(door, maxLen, int16_t(options.echoFore), int16_t(options.echoBack),
                int16_t(options.autoReturn), echo);
  ColorPrint(door, options.prompt,
             {.fore = options.promptFore,
              .back = options.promptBack,
              .row = options.promptRow,
              .col = options.promptCol,
              .markup = 1});

  auto finish = [&] {
    if (!no_newline) NewLines(door, 1);
    in.KeyString = editor.Entry();
  };

  for (;;) {
    CheckTimeLimits(door, in.LastKeyTime);
    const int32_t now = SecondsSinceMidnight(door);
    const int32_t slot = StatusSlotOf(now);
    if (slot != drawn_slot) {
      drawn_slot = slot;
      StatusLine(door);
    }
    if (CarrierGone(door)) CarrierLost(door);

    // One key per pass, the sysop's first: a caller's key that arrives in
    // the same pass waits in the channel for the next one, so neither is lost.
    std::string local = door.io.console->ReadKey();
    std::string remote;
    if (local.empty() && door.session.LocalMode == 0) {
      const int c = ReadCallerKey(door);
      if (c != 0) {
        remote.assign(1, char(c));
        SetKeyCode(door, remote);
      }
    }
    const std::string& key = local.empty() ? remote : local;

    if (IsErase(key)) {
      editor.Erase();
    } else if (key.size() == 1 && key[0] == kEnter) {
      finish();
      return;
    } else if (IsText(key)) {
      in.LastKeyTime = now;
      if (editor.Type(key[0])) {
        finish();
        return;
      }
    }

    if (!local.empty()) {
      in.LastKeyTime = SecondsSinceMidnight(door);
      SetKeyCode(door, local);
      if (in.KeyCode == kEsc && in.ChatWithSysop == 1) {
        in.KeyString.assign(1, kEsc);
        return;
      }
      HandleSysopKey(door);
    }

    if (limit != 0 && SecondsSince(start, SecondsSinceMidnight(door)) > limit) {
      in.KeyString = "-1";
      return;
    }
    if (key.empty()) WaitForEvents(door, kPassWaitMs);
  }
}

}  // namespace gabline
