// The sysop's own terminal as the whole screen of the sysop's view (gabline
// MONITOR without a node number): rows of CP437 text in a few styles on a
// terminal of any size from 80 x 24 up, through ncursesw (only what changed
// is sent), and the keyboard through the key decoder. It can hand the
// terminal to another run of this program for a while (an attached node)
// and take it back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/clock.h"
#include "sys/wait_handle.h"
#include "terminal/key_decoder.h"

struct screen;  // ncurses' SCREEN, kept out of this header

namespace gabline {

enum class ViewStyle : uint8_t {
  kNormal,
  kTitle,     // headings: bright
  kSelected,  // the selected row: reversed
  kAlert,     // something the sysop should see: bright red where there is colour
};

// One row of the view: CP437 text (its control codes are shown as "?") in a
// style; the text is cut at the terminal's width.
struct ViewLine {
  std::string text;
  ViewStyle style = ViewStyle::kNormal;
};

class ViewTerminal {
 public:
  // Starts curses on standard input and output; nullptr when either is no
  // terminal or TERM is unknown to the terminal database.
  static std::unique_ptr<ViewTerminal> Open(Clock& clock);
  ~ViewTerminal();
  ViewTerminal(const ViewTerminal&) = delete;
  ViewTerminal& operator=(const ViewTerminal&) = delete;

  // The terminal's size now (a resize is noticed here).
  int rows();
  int cols();
  // Shows `lines` from the top, blank rows below them; the cursor at
  // (row, col), 1-based, or hidden when row is 0.
  void Draw(const std::vector<ViewLine>& lines, int cursor_row = 0, int cursor_col = 0);

  std::string ReadKey();
  bool KeyWaiting();
  // Reads what the keyboard sent (call when the wait says so).
  void Service();
  // What to wait on for keys, and when the key decoder next needs a look
  // (-1: never).
  WaitHandle Handle() const;
  int NextDeadlineMs() const;
  // True once the terminal has gone (end of input).
  bool InputEnded() const { return input_ended_ && !decoder_.HasKey(); }
  // True once since the last call when the terminal changed its size.
  bool TakeResized();

  // Runs this program again with `args` (gabline MONITOR n) in directory
  // `dir` on this terminal until it ends, and takes the terminal back,
  // redrawing everything. Another process, not another curses screen here:
  // curses cannot hand one terminal between two screens of one process and
  // back. Returns its exit code (-1 when it could not be started).
  int RunAside(const std::string& dir, const std::vector<std::string>& args);
  // Gives the terminal back for good.
  void Shutdown();

 private:
  ViewTerminal(Clock& clock, ::screen* term);
  void Pump();
  void CheckSize();
  void StepAside();
  void ComeBack();

  Clock& clock_;
  ::screen* term_;
  bool active_ = true;
  bool colors_ = false;
  KeyDecoder decoder_;
  bool input_ended_ = false;
  bool resized_ = false;
  std::vector<ViewLine> shown_;
  bool shown_valid_ = false;
};

}  // namespace gabline
